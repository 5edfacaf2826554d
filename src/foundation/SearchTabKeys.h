#pragma once

#include <cstddef>
#include <iterator>

// What an undocked tab's window keeps of its layout in the undocked layout
// file (shell/ui/UndockedLayout.h): its docked toolbars <toolbarPrefix><n>,
// the widths of up to three boxes and the columns of its list.
struct TabLayoutKeys {
  struct BoxWidth {
    const char *key;
    const char *widget;
  };
  const char *toolbarPrefix; // null: no toolbars of its own
  int toolbars;
  BoxWidth widths[3]; // unused entries null
  const char *list;   // null: no list columns kept
  int columns;
};

// One web search tab: every key the main window, its tab layout, the
// undocking, the settings and the search tabs' wiring know it by. The main
// window's lists of tabs and its search-box focus (shell/ui/TabFocus.cpp: the
// first box of the layout is the tab's search box) take the search tabs from
// SearchTabKeyRows, so a new search tab is a row here, its window's factory
// (search/ui/SearchTabsWiring.cpp, in the same order) and its texts in the
// language files.
struct SearchTabKeys {
  // The tab sheet's object name, its caption before translation, its icon
  // (a freedesktop name) and the tab it follows in a new window's tab strip.
  const char *sheet;
  const char *caption;
  const char *icon;
  const char *follows;
  // Its short name: its key in [Undocked tabs], the section of its undocked
  // window in the undocked layout file, its global search check box.
  const char *name;
  // Its keys in [Tabs]: visibility, the index as read and as written (names
  // compare without regard to case).
  const char *visibleKey;
  const char *indexKey;
  const char *savedIndexKey;
  // Its key in [GlobalSearch] (TOptions::GlobalSearchSites holds the value).
  const char *globalSearchKey;
  // Its settings file in misc and the key of its search history there.
  const char *settingsFile;
  const char *historyKey;
  TabLayoutKeys layout;
};

// In the order every walk over the search tabs takes (the global search's
// sites, the saving, the settings applied).
inline constexpr SearchTabKeys SearchTabKeyRows[] = {
    {"nzbsrch_tabsheet",
     "NZBSearch",
     "edit-find",
     "NZBKing_tabsheet",
     "nzbsearch",
     "NZBSrchTabVisible",
     "NZBSrchTabindex",
     "NZBSrchTabindex",
     "GSNZBSearch",
     "nzbsearch_tab.zdk",
     "NZBSrchsearchstrings",
     {"NZBSrchTB",
      4,
      {{"NZBSrchTB1SearchWidth", "NZBSrch_search_combo"},
       {"NZBSrchTB4FilterWidth", "NZBSrch_filter_edit"}},
      "nzbsrch_tree",
      6}},
    {"binsearch_tabsheet",
     "Binsearch",
     "system-search",
     "nzbindex_tabsheet",
     "binsearch",
     "BSTabVisible",
     "BSTabindex",
     "BSTabindex",
     "GSBinsearch",
     "binsearch_tab.zdk",
     "BSsearchstrings",
     {"BSTB",
      4,
      {{"BSTB1SearchWidth", "BS_searchcombo"},
       {"BSTB3GroupsWidth", "BS_groupscombo"},
       {"BSTB4FilterWidth", "bs_filteredit"}},
      "bstree",
      8}},
    {"nzbindex_tabsheet",
     "NZBIndex",
     "system-search",
     "par2_tabsheet",
     "nzbindex",
     "NZBidxTabVisible",
     "NZBidxTabindex",
     "NZBidxTabindex",
     "GSNZBIndex",
     "nzbindex_tab.zdk",
     "NZBidxsearchstrings",
     {"NZBidxTB",
      4,
      {{"NZBidxTB1SearchWidth", "NZBidx_search_combo"},
       {"NZBidxTB3GroupsWidth", "NZBidx_groups_combo"},
       {"NZBidxTB4FilterWidth", "NZBidx_filteredit"}},
      "NZBidxtree",
      8}},
    {"nzbclub_tabsheet",
     "NZBClub",
     "edit-find",
     "nzbsrch_tabsheet",
     "nzbclub",
     "NZBClubTabVisible",
     "NZBClubTabindex",
     "NZBClubTabindex",
     "GSNZBClub",
     "nzbclub_tab.zdk",
     "nzbclubsearchstrings",
     {"NZBClubTB",
      4,
      {{"nzbclubTB1SearchWidth", "NZBclub_search_combo"},
       {"nzbclubTB4FilterWidth", "NZBclub_filter_edit"}},
      "nzbclub_tree",
      8}},
    {"NZBKing_tabsheet",
     "NZBKing",
     "system-search",
     "binsearch_tabsheet",
     "NZBKing",
     "NZBKingTabVisible",
     "NZBKingTabindex",
     "NZBKingTabIndex",
     "GSNZBKing",
     "NZBKing_tab.zdk",
     "NZBKingsearchstrings",
     {"NZBKingTB",
      3,
      {{"NZBKingTB1SearchWidth", "NZBKing_searchcombo"},
       {"NZBKingTB2GroupsWidth", "NZBKing_groupscombo"},
       {"NZBKingTB3FilterWidth", "NZBKing_filteredit"}},
      "NZBKingtree",
      7}},
};

inline constexpr std::size_t SearchTabCount = std::size(SearchTabKeyRows);

// The rows by name, for the lists that keep the order of the keys in the
// files of earlier versions (a later search tab follows them).
enum class SearchTab : std::size_t { NzbSearch, Binsearch, NzbIndex, NzbClub, NzbKing };
