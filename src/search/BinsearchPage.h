#pragma once

#include "search/TBinsearchResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading Binsearch's pages: result lists of a search, of a browsed group and
// of a collection's files, and the newsgroup lists.
namespace BinsearchPage {

enum class ListKind { Search, Browse, Collection };

struct Parsed {
  QList<TBinsearchResult> Rows;
  bool PrevEnabled = false;
  bool NextEnabled = false;
  QString PrevMarker; // browse lists: the "s" value of the pages around
  QString NextMarker;
  int FilteredOut = 0; // rows the filter words hid at once (still in Rows)
  QList<bool> Visible; // per row: passes the filter words
};

// The page reduced to its result rows as the service marks them: from
// "<h3>Results</h3>" to the end marker, without "No records" pages,
// comments, and from the first "<tr bgcolor" on. The pager text (what
// follows the result table) goes to *pager.
QString reduce(const QString &page, ListKind kind, QString *pager);

// filterWords with include/caseInsensitive: the row filter applied as rows
// come in. group: the group box's text (browse lists name no group).
Parsed parse(const QByteArray &page, ListKind kind, const QString &group,
             const QStringList &filterWords = {}, bool include = true, bool caseInsensitive = true);

// One details text (the raw text of a span of class "d") read into a row.
void readDetails(const QString &details, TBinsearchResult &row);
// Collection file rows: only the "(found / total)" percentage; 99.0 when
// the pair cannot be read.
float collectionPercent(const QString &details);
// "1.5 GB" 1500000000, "700 kB" 700000, no unit or no number: 1.
qint64 sizeFromText(const QString &sizeText);
// "3d" 4320, "5h" 300, "20m" 20, an unreadable number 1, no unit 142560.
int ageMinutesFromText(const QString &ageText);

// Group names of one newsgroup-list page (server 1 or 2), in order.
QStringList groupNames(const QByteArray &page, int server);

} // namespace BinsearchPage
