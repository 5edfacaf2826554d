#pragma once

#include <QString>

// What the Binsearch toolbars hold when Search or Browse is pressed.
struct BinsearchQueryInput {
  int Server = 1; // 1 "popular", 2 "others"
  QString Group;  // empty while "all groups" is chosen
  int ResultsPerPage = 25;
  QString AgeText = QStringLiteral("14 days"); // "All" for no limit
  bool AgeAll = false;                         // the "All" entry is chosen
  QString Text;                                // the search text as typed
  bool SearchNfo = false;                      // search inside NFO posts
  int SortIndex = 0;                           // date (recent), date (oldest), poster, subject
  QString MinSize = QStringLiteral("0");
  QString MaxSize = QStringLiteral("0");
  bool Collections = false;
  bool NfoOnly = false;
};

namespace BinsearchQuery {
// "/index.php/?server=1&max=25&adv_age=14&q=a+b&m=&adv_sort=date&xminsize=&xmaxsize="
QString searchPath(const BinsearchQueryInput &in);
// "/browse.php?bg=<group>[&server=2]&adv_sort=date&max=<n>[&adv_col=on]"
QString browsePath(const BinsearchQueryInput &in);
// The form body that asks for the NZB of these ids: "action=nzb&<id>=on...".
QString nzbBody(const QStringList &ids);
// Where that body goes: a fetched collection's own page, else the NZB script
// of the server.
QString nzbPath(const QString &collectionLink, int server);
} // namespace BinsearchQuery
