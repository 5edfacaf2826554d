/*
 * Chooses the proxy for one address from the environment, which is read again at each call. The
 * scheme selects the variable, bypassed can overrule it, and what remains is parsed as a URL.
 */
#include "foundation/EnvironmentProxy.h"

#include <QHostAddress>

namespace {

// The lower-case name wins; an empty value counts as unset.
QString variable(const char *lower, const char *upper) {
  const QString value = qEnvironmentVariable(lower);
  return value.isEmpty() ? qEnvironmentVariable(upper) : value;
}

bool bypassed(const QString &host) {
  QHostAddress address;
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
      (address.setAddress(host) && address.isLoopback())) {
    return true;
  }
  const QStringList entries =
      variable("no_proxy", "NO_PROXY").split(QLatin1Char(','), Qt::SkipEmptyParts);
  for (QString entry : entries) {
    entry = entry.trimmed();
    if (entry == QLatin1String("*")) {
      return true;
    }
    // With the dot gone, ".example.org" also matches the host example.org itself.
    if (entry.startsWith(QLatin1Char('.'))) {
      entry.remove(0, 1);
    }
    if (entry.isEmpty()) {
      continue;
    }
    // The added dot limits suffixes to whole labels: "example.org" covers a.example.org but not
    // myexample.org.
    if (host.compare(entry, Qt::CaseInsensitive) == 0 ||
        host.endsWith(QLatin1Char('.') + entry, Qt::CaseInsensitive)) {
      return true;
    }
  }
  return false;
}

} // namespace

QNetworkProxy EnvironmentProxy(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  QString named;
  if (scheme == QLatin1String("https")) {
    named = variable("https_proxy", "HTTPS_PROXY");
  } else if (scheme == QLatin1String("http")) {
    named = variable("http_proxy", "HTTP_PROXY");
  }
  if (named.isEmpty() || bypassed(url.host())) {
    return QNetworkProxy(QNetworkProxy::NoProxy);
  }
  // Without a scheme, QUrl would not read the text before the port as the host.
  if (!named.contains(QLatin1String("://"))) {
    named.prepend(QLatin1String("http://"));
  }
  const QUrl proxy(named);
  // A value that names no host means a direct connection, not an error.
  if (!proxy.isValid() || proxy.host().isEmpty()) {
    return QNetworkProxy(QNetworkProxy::NoProxy);
  }
  const bool socks = proxy.scheme().startsWith(QLatin1String("socks"));
  // A missing port becomes 1080 for SOCKS and 80 otherwise.
  return QNetworkProxy(socks ? QNetworkProxy::Socks5Proxy : QNetworkProxy::HttpProxy, proxy.host(),
                       quint16(proxy.port(socks ? 1080 : 80)), proxy.userName(QUrl::FullyDecoded),
                       proxy.password(QUrl::FullyDecoded));
}
