#pragma once

#include <QString>
#include <QStringList>

// What the NZBIndex toolbars hold when Search is pressed.
struct NzbIndexQueryInput {
  QString Text;
  QString AgeText; // "30 days"; ignored with AgeAll
  bool AgeAll = true;
  QString ResultsPerPage = QStringLiteral("250");
  int SortIndex = 3; // age newest, age oldest, size largest, size smallest
  QString MinSize = QStringLiteral("0");
  QString MaxSize = QStringLiteral("10000");
  bool Complete = false;
  bool HideSpam = false;
  QString GroupId; // empty while "all groups" is chosen
};

namespace NzbIndexQuery {
// "search/?q=...&age=...&max=...&sort=...&minsize=&maxsize=&poster=[&complete=1]&hidespam=0[&g[]=id]"
QString queryText(const NzbIndexQueryInput &in);
// The paths of the requests, from the "/" after the host.
QString searchPath(const QString &queryText);
QString nextPagePath(const QString &queryText, int pageNumber);
QString previousPagePath(const QString &queryText, int pageNumber);
QString directPagePath(const QString &queryText, int page);
inline QString groupListPath() {
  return QStringLiteral("/?go=grouplist");
}
// The service names it "//download/"; the network layer sends one slash.
inline QString nzbPath() {
  return QStringLiteral("/download/");
}
QString nzbBody(const QStringList &ids);
// Every request carries it.
inline QByteArray cookie() {
  return QByteArrayLiteral("agreed=true;lang=2");
}
} // namespace NzbIndexQuery
