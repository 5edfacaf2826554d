#pragma once

#include "foundation/SearchTabKeys.h"

#include <span>

class SearchTabHost;
class WebSearchTab;

// The web search tabs: the keys of each (SearchTabKeyRows, which the main
// window, its layout and the settings read too) with the factory of its
// window, in the rows' order.
struct SearchTabRow {
  const SearchTabKeys &keys;
  WebSearchTab *(*make)(const SearchTabHost &host);
};

// The table (SearchTabsWiring.cpp, where the tab windows' classes are known).
extern const std::span<const SearchTabRow> SearchTabRows;
