#pragma once

#include "search/TNZBSearchResult.h"

#include <QByteArray>
#include <QList>

// Reading the result pages of the NZBSearch service by the text markers it
// writes (rows and cells are found as on NZBClub's pages).
namespace NzbSearchPage {

struct Parsed {
  enum Outcome { NoResults, Unreadable, Listed };
  Outcome Result = Unreadable;
  int ResultCount = -1; // -1: the page has no result count (a single page)
  QList<TNZBSearchResult> Rows;
  bool RowError = false; // a row lacks a marker: it and the rows after it are left out
};

// pageRequest: the answer to a previous, next or typed page. An age or file
// count that is no number makes the whole page unreadable.
Parsed parse(const QByteArray &body, bool pageRequest);

} // namespace NzbSearchPage
