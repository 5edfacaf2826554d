#pragma once

#include "search/TNZBClubResult.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reading the result pages of the NZBClub service by the text markers it
// writes. The NZBSearch pages share the row scanner and the size rule.
namespace NzbClubPage {

struct Parsed {
  enum Outcome { NoResults, Unreadable, Listed };
  Outcome Result = Unreadable;
  int ResultCount = -1; // -1: the page has no result count (a single page)
  QList<TNZBClubResult> Rows;
  bool RowError = false; // a row could not be read: it and the rows after it are left out
};

// pageRequest: the answer to a previous, next or typed page (a page without
// the result count is then unreadable).
Parsed parse(const QByteArray &body, bool pageRequest);

// One row ("<tr class=\"rg" .. "</tr>") or cell ("<td" .. "</td>") after
// pos, which moves behind it; empty when there is none.
QString nextSpan(const QString &text, qsizetype &pos, const QString &open, const QString &close);

// A size text ("700 MB", "1.25 GB", "512 B") in bytes; the units are decimal.
// False when its number cannot be read ("700MB").
bool sizeBytes(const QString &sizeText, qint64 &bytes);

// The part counts of a statistics text's bracket groups ("[40 files]
// [x 40 -2 y]": found 80, missing -2).
void readPartCounts(const QString &stats, int &found, int &missing);

// The result count of an info block ("Page 1 of 35 results"), -1 when the
// text after "of " is no number.
int resultCount(const QString &infoBlock);

inline constexpr int MaxRows = 5000;

} // namespace NzbClubPage
