#pragma once

#include "search/ui/SearchTabHost.h"

#include <QObject>
#include <QPointer>

class TBinsearchform;
class TNZBIndexform;
class TZendrikMainForm;

// Joins the web search tabs to the main window: a tab's window is made on
// the first visit of its tab sheet (or when the toolbar's Search button or
// Ctrl+F asks for the search tabs), reads its settings then, and writes them
// when the program ends.
class SearchTabsWiring : public QObject {
  Q_OBJECT
public:
  SearchTabsWiring(TZendrikMainForm &window, const SearchTabHost &host);
  ~SearchTabsWiring() override;

  // The Binsearch window, made when missing.
  TBinsearchform *binsearch();
  TNZBIndexform *nzbindex();
  // Shows the search tabs with the search box focused.
  void openSearchTabs();
  void saveAll();
  // The proxy settings changed (the options dialog closed with OK).
  void applyProxySettings();

private:
  QPointer<TZendrikMainForm> m_window;
  SearchTabHost m_host;
  QPointer<TBinsearchform> m_binsearch;
  QPointer<TNZBIndexform> m_nzbindex;
};
