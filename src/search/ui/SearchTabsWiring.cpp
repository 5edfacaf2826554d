/*
 * Keeps one slot per row of the search tab table and fills a slot with a tab window the first time
 * its sheet is shown, or when a typed accessor or the global search asks for it. Signals of the
 * main window name a sheet; the code matches that name against the table and then makes, saves,
 * reloads or closes the window behind it. The slots are guarded pointers, so a window deleted
 * elsewhere reads as null and is made again on demand. The row index ties everything together:
 * factories, slots, the ticks in the settings and the global search's services all use the same
 * number.
 */
#include "search/ui/SearchTabsWiring.h"

#include "foundation/IniFile.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "foundation/SharedState.h"
#include "foundation/ui/DropDownLimit.h"
#include "search/ui/TBinsearchform.h"
#include "search/ui/TGlobalsearch.h"
#include "search/ui/TNZBClubForm.h"
#include "search/ui/TNZBIndexform.h"
#include "search/ui/TNZBKingform.h"
#include "search/ui/TNZBSearchForm.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QTabWidget>

#include <iterator>
#include <vector>

namespace {

// A constructor has no address to put in a table, so each window class gets a plain function of
// one common signature.
template <typename Form> WebSearchTab *makeForm(const SearchTabHost &host) {
  return new Form(host);
}

using Factory = WebSearchTab *(*)(const SearchTabHost &host);

// The window of each search tab, in the order of SearchTabKeyRows.
constexpr Factory Factories[] = {
    &makeForm<TNZBSearchForm>, &makeForm<TBinsearchform>, &makeForm<TNZBIndexform>,
    &makeForm<TNZBClubForm>,   &makeForm<TNZBKingform>,
};
// Catches a missing or surplus factory, but not a swapped pair: the order has to be kept by hand.
static_assert(std::size(Factories) == SearchTabCount, "every search tab has its window");

// Has to stand above SearchTabRows: objects of one source file are initialised from top to bottom,
// and a span taken from a vector not yet built would not see its rows. The static initialisers of
// other source files cannot count on the table being ready.
const std::vector<SearchTabRow> Rows = [] {
  std::vector<SearchTabRow> rows;
  for (std::size_t i = 0; i < SearchTabCount; ++i) {
    rows.push_back({SearchTabKeyRows[i], Factories[i]});
  }
  return rows;
}();

// The row index of a typed accessor's tab.
constexpr std::size_t rowOf(SearchTab tab) {
  // The enumerator's number is the row index, so SearchTab has to list the tabs in the table's
  // order.
  return std::size_t(tab);
}

} // namespace

const std::span<const SearchTabRow> SearchTabRows(Rows);

// Every slot starts empty and the vector is not resized later, which lets tab() hold a reference
// into it. The connections come first, then the window of the page that is already in front, for
// which no later activation need come.
SearchTabsWiring::SearchTabsWiring(TZendrikMainForm &window, const SearchTabHost &host)
    : m_window(&window), m_host(host), m_tabs(SearchTabRows.size()) {
  connect(&window, &TZendrikMainForm::tabActivated, this, &SearchTabsWiring::makeForSheet);
  // A tab undocked before its first visit gets its window first, so the
  // undocked window shows its controls; one made already keeps its docked
  // layout in its file, which a re-dock by the user brings back.
  connect(&window, &TZendrikMainForm::tabUndocking, this, [this](const QString &sheet) {
    // Saving comes before making: a tab that exists stores its docked layout, and one made by the
    // next call is not saved here.
    forSheet(sheet, [](WebSearchTab &tab) { tab.SaveSettings(true); });
    makeForSheet(sheet);
  });
  connect(&window, &TZendrikMainForm::tabDocked, this, [this](const QString &sheet) {
    forSheet(sheet, [](WebSearchTab &tab) { tab.LoadSettings(false); });
  });
  // A global search that failed in its tabs says so over the window, not
  // only in the tabs' status lines and the log.
  connect(&m_globalReport, &GlobalSearchReport::failed, &window, &TZendrikMainForm::requestWarning);
  // A tab hidden through the tab menu closes its window (which saves its
  // settings); the next visit makes it afresh.
  connect(&window, &TZendrikMainForm::tabHidden, this, [this](const QString &sheet) {
    forSheet(sheet, [](WebSearchTab &tab) {
      tab.close();
      delete &tab; // its pointer here empties with it
    });
  });
  connect(&window, &TZendrikMainForm::openWindowRequested, this, [this](const QString &button) {
    if (button == QLatin1String("mtb_search_button")) {
      openGlobalSearch();
    }
  });
  connect(&window, &TZendrikMainForm::settingsApplied, this, [this] {
    applyProxySettings();
    ApplyDropDownLimit();
  });
  connect(qApp, &QCoreApplication::aboutToQuit, this, &SearchTabsWiring::saveAll);
  if (QTabWidget *pages = window.mainpagecontrol()) {
    if (QWidget *current = pages->currentWidget()) {
      makeForSheet(current->objectName());
    }
  }
}

// Saves again even when aboutToQuit did so already; slots whose windows are gone are skipped.
// Deleting the global search through its guarded pointer does nothing when the dialog no longer
// exists.
SearchTabsWiring::~SearchTabsWiring() {
  saveAll();
  delete m_globalSearch;
}

// A sheet that is no search tab matches no row, and nothing happens.
void SearchTabsWiring::makeForSheet(const QString &sheet) {
  for (std::size_t i = 0; i < SearchTabRows.size(); ++i) {
    if (sheet == QLatin1String(SearchTabRows[i].keys.sheet)) {
      tab(i);
    }
  }
}

// A tab's window made on demand: it fills its tab sheet and reads its
// settings in full.
WebSearchTab *SearchTabsWiring::tab(std::size_t index) {
  // A reference, so that the assignment below fills the slot itself. The window is placed in its
  // sheet before it loads its settings. With the main window gone, an empty slot stays empty and
  // the caller gets null.
  QPointer<WebSearchTab> &form = m_tabs[index];
  if (!form && m_window) {
    const SearchTabRow &row = SearchTabRows[index];
    form = row.make(m_host);
    m_window->setTabContent(QString::fromLatin1(row.keys.sheet), form);
    form->LoadSettings(true);
    ::ApplyDropDownLimit(form->dropDownBoxes(),
                         m_host.Settings ? m_host.Settings->GlobalDropdownLimit : 10);
  }
  return form;
}

// The typed accessors cast what tab() returns, so they give null when no window could be made, and
// also when the factory at that row makes another class.
TBinsearchform *SearchTabsWiring::binsearch() {
  return tabAs<TBinsearchform>(rowOf(SearchTab::Binsearch));
}

TNZBIndexform *SearchTabsWiring::nzbindex() {
  return tabAs<TNZBIndexform>(rowOf(SearchTab::NzbIndex));
}

TNZBClubForm *SearchTabsWiring::nzbclub() {
  return tabAs<TNZBClubForm>(rowOf(SearchTab::NzbClub));
}

TNZBSearchForm *SearchTabsWiring::nzbsearch() {
  return tabAs<TNZBSearchForm>(rowOf(SearchTab::NzbSearch));
}

TNZBKingform *SearchTabsWiring::nzbking() {
  return tabAs<TNZBKingform>(rowOf(SearchTab::NzbKing));
}

// Does not make a window: a tab not visited yet, or closed since, is passed over.
void SearchTabsWiring::forSheet(const QString &sheet,
                                const std::function<void(WebSearchTab &)> &fn) {
  for (std::size_t i = 0; i < SearchTabRows.size(); ++i) {
    if (m_tabs[i] && sheet == QLatin1String(SearchTabRows[i].keys.sheet)) {
      fn(*m_tabs[i]);
    }
  }
}

template <typename Fn> void SearchTabsWiring::forEachTab(Fn fn) {
  for (const QPointer<WebSearchTab> &form : m_tabs) {
    if (form) {
      fn(*form);
    }
  }
}

// A sheet that is not a page of the tab control has index -1 and counts as not shown, as does a
// missing main window.
bool SearchTabsWiring::tabShown(const char *sheet) const {
  if (!m_window || !m_window->mainpagecontrol()) {
    return false;
  }
  QTabWidget *pages = m_window->mainpagecontrol();
  const int index = pages->indexOf(m_window->tabSheet(QString::fromLatin1(sheet)));
  return index >= 0 && pages->isTabVisible(index);
}

// One dialog at a time: a second call brings the open one to the front. Without the main window or
// the settings the result is null.
TGlobalsearch *SearchTabsWiring::openGlobalSearch() {
  if (m_globalSearch) {
    m_globalSearch->raise();
    m_globalSearch->activateWindow();
    return m_globalSearch;
  }
  if (!m_window || !m_host.Settings) {
    return nullptr;
  }
  TOptions &o = *m_host.Settings;
  // The services in the table's order, which every walk takes.
  QList<GlobalSearchService> services;
  for (std::size_t i = 0; i < SearchTabRows.size(); ++i) {
    const SearchTabRow &row = SearchTabRows[i];
    GlobalSearchService s;
    s.CheckName = QLatin1String(row.keys.name);
    s.Caption = QLatin1String(row.keys.caption);
    // The dialog gets the address of the settings' own entry, so the settings have to outlive it
    // and GlobalSearchSites needs an entry for each row.
    s.Ticked = &o.GlobalSearchSites[i];
    s.Shown = [this, sheet = row.keys.sheet] { return tabShown(sheet); };
    // Existing looks without making anything and may give null; Make creates the tab's window when
    // it is missing.
    s.Existing = [this, i]() -> SearchTarget * {
      return m_tabs[i] ? m_tabs[i]->searchTarget() : nullptr;
    };
    s.Make = [this, i]() -> SearchTarget * { return tab(i)->searchTarget(); };
    services << s;
  }
  m_globalSearch = new TGlobalsearch(services, o, m_window);
  // The started numbers index the services list, which has the table's order, so the same number
  // finds the slot. The list is captured by value because the local one ends with this method.
  connect(m_globalSearch, &TGlobalsearch::searchesStarted, this,
          [this, services](const QList<int> &started) {
            QList<QPair<QString, WebSearchTab *>> followed;
            for (int i : started) {
              if (WebSearchTab *tab = m_tabs[std::size_t(i)].data()) {
                followed.append({services.at(i).Caption, tab});
              }
            }
            m_globalReport.follow(followed);
          });
  m_globalSearch->show();
  return m_globalSearch;
}

TGlobalsearch *SearchTabsWiring::globalSearch() const {
  return m_globalSearch;
}

void SearchTabsWiring::addHistoryTarget(std::function<SearchTarget *()> target) {
  m_historyTargets << std::move(target);
}

// Clears the live boxes first and then the files, including those of tabs that were not opened in
// this run.
void SearchTabsWiring::ClearSearchHistories() {
  QList<SearchTarget *> targets;
  for (const auto &t : m_historyTargets) {
    targets << (t ? t() : nullptr);
  }
  forEachTab([&targets](auto &tab) { targets << tab.searchTarget(); });
  for (SearchTarget *t : targets) {
    if (t) {
      t->clearSearchHistory();
    }
  }
  const QDir misc(m_host.MiscFolder);
  QDir().mkpath(m_host.MiscFolder);
  for (const SearchTabRow &row : SearchTabRows) {
    const QString path = misc.filePath(QLatin1String(row.keys.settingsFile));
    IniFile ini;
    // The file is read first so that its other keys are written back beside the emptied one. A
    // save that fails is reported and the loop goes on to the next tab.
    ini.load(path);
    ini.writeString(QStringLiteral("UIMisc"), QLatin1String(row.keys.historyKey), QString());
    QString error;
    if (!ini.save(path, &error)) {
      transmitmsg(false, error, 2);
    }
  }
  AddToQueueHistory.clear();
  if (m_host.Settings) {
    m_host.Settings->GSsearchstrings.clear();
  }
}

void SearchTabsWiring::saveAll() {
  // An undocked tab's layout is kept with its window; its file keeps the
  // docked layout for the day it is docked again.
  for (std::size_t i = 0; i < SearchTabRows.size(); ++i) {
    const QString sheet = QString::fromLatin1(SearchTabRows[i].keys.sheet);
    if (m_tabs[i]) {
      // True stands for the docked layout: it is passed when the sheet has no undocked window, or
      // when the main window is gone and cannot be asked.
      m_tabs[i]->SaveSettings(!m_window || m_window->undockedWindow(sheet) == nullptr);
    }
  }
}

void SearchTabsWiring::applyProxySettings() {
  forEachTab([](auto &tab) { tab.ApplyProxySettings(); });
}

// The leading :: picks the free function; without it the name would find this method.
void SearchTabsWiring::ApplyDropDownLimit() {
  const int limit = m_host.Settings ? m_host.Settings->GlobalDropdownLimit : 10;
  forEachTab([limit](auto &tab) { ::ApplyDropDownLimit(tab.dropDownBoxes(), limit); });
}
