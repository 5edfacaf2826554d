/*
 * Puts together the paths, form body and cookie of the requests as plain strings; it sends nothing
 * and keeps no state.
 */
#include "search/NzbKingQuery.h"

#include "foundation/UrlCoding.h"

namespace NzbKingQuery {

QString searchPath(const QString &text) {
  return QStringLiteral("/search/?q=") + UrlEncode(text);
}

QString browsePath(const QString &group) {
  return QStringLiteral("/group/") + group + QLatin1Char('/');
}

QString pagePath(const QString &baseUrl, bool search, const QString &marker, int offset) {
  return baseUrl + (search ? QLatin1Char('&') : QLatin1Char('?')) + marker + QStringLiteral("&o=") +
         QString::number(offset);
}

QString groupListPath(int page) {
  // The offset counts groups, not pages: page 0 asks from 0, page 1 from 500 and page 7, the last,
  // from 3500.
  return QStringLiteral("/groups/?o=") + QString::number(page * 500);
}

QString collectionPath(const QString &collectionLink) {
  return QString(collectionLink).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

QString nzbPath(const QString &parentCollectionLink) {
  return parentCollectionLink.isEmpty() ? QStringLiteral("/nzb/")
                                        : parentCollectionLink + QStringLiteral("&action=nzb");
}

QByteArray nzbBody(const QString &token, const QString &id) {
  // Both values are encoded, so a "+", "&" or "=" inside them cannot be read as part of the form.
  return "csrfmiddlewaretoken=" + UrlEncode(token.toUtf8()) + "&nzb=" + UrlEncode(id.toUtf8());
}

QByteArray tokenCookie(const QString &token) {
  return "csrftoken=" + token.toUtf8();
}

} // namespace NzbKingQuery
