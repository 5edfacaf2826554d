#pragma once

#include "search/ui/GlobalSearchReport.h"
#include "search/ui/SearchTabHost.h"
#include "search/ui/SearchTabTable.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class SearchTarget;
class TBinsearchform;
class TGlobalsearch;
class TNZBClubForm;
class TNZBIndexform;
class TNZBKingform;
class TNZBSearchForm;
class TZendrikMainForm;
class WebSearchTab;

// Joins the web search tabs to the main window: a tab's window is made on
// the first visit of its tab sheet (or by the global search that the
// toolbar's Search button and Ctrl+F open), reads its settings then, and
// writes them when the program ends. The options dialog's OK gives the
// tabs made so far the new proxy and drop-down limit.
class SearchTabsWiring : public QObject {
  Q_OBJECT
public:
  SearchTabsWiring(TZendrikMainForm &window, const SearchTabHost &host);
  ~SearchTabsWiring() override;

  // A tab's window, made when missing.
  TBinsearchform *binsearch();
  TNZBIndexform *nzbindex();
  TNZBClubForm *nzbclub();
  TNZBSearchForm *nzbsearch();
  TNZBKingform *nzbking();
  // The global search dialog, opened when not open yet.
  TGlobalsearch *openGlobalSearch();
  TGlobalsearch *globalSearch() const;
  void saveAll();
  // The proxy settings changed (the options dialog closed with OK).
  void applyProxySettings();
  // GlobalDropdownLimit to the search and group boxes of every tab made.
  void ApplyDropDownLimit();

  // Another search box whose history the clearing empties (the header
  // search's); the function gives null while its window does not exist.
  void addHistoryTarget(std::function<SearchTarget *()> target);
  // Empties every search history: the boxes of the tab windows made so far,
  // the history keys of every tab's settings file (a missing file is
  // made), the enter-name dialog's names and the global search's queries.
  void ClearSearchHistories();

private:
  bool tabShown(const char *sheet) const;
  void makeForSheet(const QString &sheet);
  // The window of row `index`, made when missing.
  WebSearchTab *tab(std::size_t index);
  template <typename Form> Form *tabAs(std::size_t index) {
    return qobject_cast<Form *>(tab(index));
  }
  // fn on every tab window made so far, in the table's order.
  template <typename Fn> void forEachTab(Fn fn);
  // Fn on the window of that tab sheet, when it exists.
  void forSheet(const QString &sheet, const std::function<void(WebSearchTab &)> &fn);

  QPointer<TZendrikMainForm> m_window;
  SearchTabHost m_host;
  std::vector<QPointer<WebSearchTab>> m_tabs; // one for each row of the table
  QPointer<TGlobalsearch> m_globalSearch;
  GlobalSearchReport m_globalReport;
  QList<std::function<SearchTarget *()>> m_historyTargets;
};
