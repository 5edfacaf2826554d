#pragma once

#include "search/TNZBKingResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Reading NZBKing's pages: the result lists of a search and of a browsed
// group, a collection's files, NFO pages and the group list.
namespace NzbKingPage {

struct Parsed {
  QList<TNZBKingResult> Rows;
  bool HasToken = false; // the page carried an anti-forgery token marker
  QString Token;         // its value; empty when it was unreadable
  bool PrevEnabled = false;
  bool NextEnabled = false;
  QString PrevMarker;      // "dg=..."
  QString NextMarker;      // "dl=..."
  bool Unreadable = false; // not a result page of the service at all
  int BrokenRows = 0;      // rows that gave neither subject nor id
};

// A result page of a search (browse false) or of a browsed group.
Parsed parse(const QByteArray &page, bool browse);
// The file rows of a collection page.
Parsed parseCollection(const QByteArray &page);

// The pieces of a row's details text: links, size and part counts.
void readDetails(const QString &details, TNZBKingResult &row);
// "700 MB" 734003200, "1.5 GB" 1610612736, "3 KB" 3072; no unit or no
// number: 1.
qint64 sizeFromText(const QString &sizeText);
// The age text and its minutes: "3 sek" is "0h" and 1 minute; "2d" 2880,
// "5h" 300, "20m" 20, an unreadable number 1; no unit keeps the default.
// withSeconds false: a collection page's ages, which have no "sek".
void readAge(TNZBKingResult &row, bool withSeconds = true);

// The group names of one page of the group list, in order.
QStringList groupNames(const QByteArray &page);

} // namespace NzbKingPage
