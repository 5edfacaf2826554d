/*
 * Builds page addresses under the portal setting and tells whether a page belongs to the portal.
 * Both functions read the setting through portalUrl, which returns an empty URL unless it is a
 * valid http or https address with a host.
 */
#include "shell/PortalPages.h"

namespace PortalPages {

namespace {

QUrl portalUrl(const QString &portal) {
  const QUrl url(portal.trimmed());
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() ||
      (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
    return {};
  }
  return url;
}

} // namespace

QUrl page(const QString &portal, const QString &path) {
  QUrl url = portalUrl(portal);
  if (url.isEmpty()) {
    return {};
  }
  QString base = url.path();
  // A portal path "/a/" with the page "/user/" gives "/a/user/".
  while (base.endsWith(QLatin1Char('/'))) {
    base.chop(1);
  }
  url.setPath(base + path);
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

bool isOwnPage(const QUrl &page, const QString &portal) {
  // A missing port counts as 443 on both sides.
  const QUrl url = portalUrl(portal);
  return !url.isEmpty() && url.scheme().toLower() == QLatin1String("https") &&
         page.scheme().toLower() == QLatin1String("https") &&
         page.host().compare(url.host(), Qt::CaseInsensitive) == 0 &&
         page.port(443) == url.port(443);
}

} // namespace PortalPages
