#pragma once

#include <QByteArray>
#include <QString>

// The addresses and bodies of the NZBKing requests (paths after the host).
namespace NzbKingQuery {

// "/search/?q=<text form-encoded>"
QString searchPath(const QString &text);
// "/group/<group>/", the group as it stands.
QString browsePath(const QString &group);
// A page of the listing that started at baseUrl: the pager marker
// ("dl=..." or "dg=...") and the result offset; a search's address takes
// them after "&", a browsed group's after "?".
QString pagePath(const QString &baseUrl, bool search, const QString &marker, int offset);
// The group list comes in eight pages of 500.
constexpr int GroupListPages = 8;
QString groupListPath(int page);
// A row's collection page, its "&amp;" made "&".
QString collectionPath(const QString &collectionLink);
// Where the NZB of a posting is posted to; a file row's goes to its
// collection's page.
QString nzbPath(const QString &parentCollectionLink = {});
QByteArray nzbBody(const QString &token, const QString &id);
QByteArray tokenCookie(const QString &token);

} // namespace NzbKingQuery
