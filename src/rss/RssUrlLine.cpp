/*
 * Splits a feed's URL line into address and cookie, cuts addresses down for the log, and decides
 * whether a cookie may go along to another address. The functions share no state.
 */
#include "rss/RssUrlLine.h"

namespace {
const QString CookieMarker = QStringLiteral(":COOKIE:");
}

QString UrlPart(const QString &Line) {
  const qsizetype at = Line.indexOf(CookieMarker);
  return at < 0 ? Line : Line.left(at);
}

QString CookiePart(const QString &Line) {
  const qsizetype at = Line.indexOf(CookieMarker);
  if (at < 0) {
    return {};
  }
  QString cookie = Line.mid(at + CookieMarker.size());
  // The pairs "a=1:b=2" become "a=1; b=2", the form a Cookie header has.
  cookie.replace(QLatin1Char(':'), QStringLiteral("; "));
  return cookie;
}

QString urlForLog(const QUrl &url) {
  if (!url.isValid() || url.host().isEmpty()) {
    // Not a web address: whatever stands after a "?" stays out all the same.
    const QString text = url.toString(QUrl::RemoveUserInfo);
    // Without a "?" indexOf gives -1, and left(-1) returns the whole text.
    return text.left(text.indexOf(QLatin1Char('?')));
  }
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QString urlForLog(const QString &url) {
  return urlForLog(QUrl(url));
}

bool cookieMayFollow(const QUrl &origin, const QUrl &target) {
  // Http to https on the same host is no downgrade and passes.
  const bool downgrade =
      origin.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
      target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
  return !downgrade && !origin.host().isEmpty() &&
         origin.host().compare(target.host(), Qt::CaseInsensitive) == 0;
}
