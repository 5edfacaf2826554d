#pragma once

#include "foundation/SearchTabKeys.h"

#include <initializer_list>
#include <variant>
#include <vector>

// One place in a list of the main window's tabs: a tab of the shell's own,
// with its entry, or a search tab by its row in SearchTabKeyRows.
template <typename Entry> using TabPlace = std::variant<Entry, SearchTab>;

// The entries of such a list in its order; each search tab it does not
// place comes at its end, in the rows' order. fromRow(row, listed) makes a
// search tab's entry; listed is false for one the list does not name.
template <typename Entry, typename FromRow>
std::vector<Entry> PlaceTabs(std::initializer_list<TabPlace<Entry>> places, FromRow fromRow) {
  std::vector<Entry> entries;
  bool listed[SearchTabCount] = {};
  for (const TabPlace<Entry> &place : places) {
    if (const Entry *own = std::get_if<Entry>(&place)) {
      entries.push_back(*own);
    } else {
      const auto row = std::size_t(std::get<SearchTab>(place));
      listed[row] = true;
      entries.push_back(fromRow(SearchTabKeyRows[row], true));
    }
  }
  for (std::size_t row = 0; row < SearchTabCount; ++row) {
    if (!listed[row]) {
      entries.push_back(fromRow(SearchTabKeyRows[row], false));
    }
  }
  return entries;
}
