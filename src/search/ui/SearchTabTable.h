#pragma once

#include "foundation/Options.h"

#include <span>

class SearchTabHost;
class WebSearchTab;

// The web search tabs, one row each, in the order every walk over them
// takes (the global search's services, saving, applying settings): the tab
// sheet the main window makes for it, the factory of its window, the
// global search's check box, caption and setting, and the tab's settings
// file in misc with its search-history key. A new tab is a row here (and
// its sheet among the main window's tabs).
struct SearchTabRow {
  const char *sheet;
  WebSearchTab *(*make)(const SearchTabHost &host);
  const char *checkName;
  const char *caption;
  bool TOptions::*globalSearch;
  const char *settingsFile;
  const char *historyKey;
};

// The table (SearchTabsWiring.cpp, where the tab windows' classes are known).
extern const std::span<const SearchTabRow> SearchTabRows;
