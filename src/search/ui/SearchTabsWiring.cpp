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

namespace {

// A tab's window made on demand: it fills its tab sheet and reads its
// settings in full.
template <typename Form>
Form *makeTab(QPointer<Form> &form, TZendrikMainForm *window, const SearchTabHost &host,
              const char *sheet) {
  if (!form && window) {
    form = new Form(host);
    window->setTabContent(QString::fromLatin1(sheet), form);
    form->LoadSettings(true);
    ApplyDropDownLimit(form->dropDownBoxes(),
                       host.Settings ? host.Settings->GlobalDropdownLimit : 10);
  }
  return form;
}

} // namespace

SearchTabsWiring::SearchTabsWiring(TZendrikMainForm &window, const SearchTabHost &host)
    : m_window(&window), m_host(host) {
  connect(&window, &TZendrikMainForm::tabActivated, this, &SearchTabsWiring::makeForSheet);
  // A tab undocked before its first visit gets its window first, so the
  // undocked window shows its controls; one made already keeps its docked
  // layout in its file, which a re-dock by the user brings back.
  connect(&window, &TZendrikMainForm::tabUndocking, this, [this](const QString &sheet) {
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

SearchTabsWiring::~SearchTabsWiring() {
  saveAll();
  delete m_globalSearch;
}

void SearchTabsWiring::makeForSheet(const QString &sheet) {
  if (sheet == QLatin1String("binsearch_tabsheet")) {
    binsearch();
  } else if (sheet == QLatin1String("nzbindex_tabsheet")) {
    nzbindex();
  } else if (sheet == QLatin1String("nzbclub_tabsheet")) {
    nzbclub();
  } else if (sheet == QLatin1String("nzbsrch_tabsheet")) {
    nzbsearch();
  } else if (sheet == QLatin1String("NZBKing_tabsheet")) {
    nzbking();
  }
}

TBinsearchform *SearchTabsWiring::binsearch() {
  return makeTab(m_binsearch, m_window, m_host, "binsearch_tabsheet");
}

TNZBIndexform *SearchTabsWiring::nzbindex() {
  return makeTab(m_nzbindex, m_window, m_host, "nzbindex_tabsheet");
}

TNZBClubForm *SearchTabsWiring::nzbclub() {
  return makeTab(m_nzbclub, m_window, m_host, "nzbclub_tabsheet");
}

TNZBSearchForm *SearchTabsWiring::nzbsearch() {
  return makeTab(m_nzbsearch, m_window, m_host, "nzbsrch_tabsheet");
}

TNZBKingform *SearchTabsWiring::nzbking() {
  return makeTab(m_nzbking, m_window, m_host, "NZBKing_tabsheet");
}

void SearchTabsWiring::forSheet(const QString &sheet,
                                const std::function<void(WebSearchTab &)> &fn) {
  const std::pair<const char *, WebSearchTab *> tabs[] = {{"binsearch_tabsheet", m_binsearch},
                                                          {"nzbindex_tabsheet", m_nzbindex},
                                                          {"nzbclub_tabsheet", m_nzbclub},
                                                          {"nzbsrch_tabsheet", m_nzbsearch},
                                                          {"NZBKing_tabsheet", m_nzbking}};
  for (const auto &[name, tab] : tabs) {
    if (tab && sheet == QLatin1String(name)) {
      fn(*tab);
    }
  }
}

template <typename Fn> void SearchTabsWiring::forEachTab(Fn fn) {
  if (m_nzbsearch) {
    fn(*m_nzbsearch);
  }
  if (m_binsearch) {
    fn(*m_binsearch);
  }
  if (m_nzbindex) {
    fn(*m_nzbindex);
  }
  if (m_nzbclub) {
    fn(*m_nzbclub);
  }
  if (m_nzbking) {
    fn(*m_nzbking);
  }
}

bool SearchTabsWiring::tabShown(const char *sheet) const {
  if (!m_window || !m_window->mainpagecontrol()) {
    return false;
  }
  QTabWidget *pages = m_window->mainpagecontrol();
  const int index = pages->indexOf(m_window->tabSheet(QString::fromLatin1(sheet)));
  return index >= 0 && pages->isTabVisible(index);
}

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
  const auto service = [this](const char *check, const char *caption, bool *ticked,
                              const char *sheet, auto existing, auto make) {
    GlobalSearchService s;
    s.CheckName = QLatin1String(check);
    s.Caption = QLatin1String(caption);
    s.Ticked = ticked;
    s.Shown = [this, sheet] { return tabShown(sheet); };
    s.Existing = existing;
    s.Make = make;
    return s;
  };
  // The services in the order every walk takes them.
  QList<GlobalSearchService> services{
      service(
          "nzbsearch", "NZBSearch", &o.GSNZBSearch, "nzbsrch_tabsheet",
          [this]() -> SearchTarget * {
            return m_nzbsearch ? m_nzbsearch->searchTarget() : nullptr;
          },
          [this]() -> SearchTarget * { return nzbsearch()->searchTarget(); }),
      service(
          "binsearch", "Binsearch", &o.GSBinsearch, "binsearch_tabsheet",
          [this]() -> SearchTarget * {
            return m_binsearch ? m_binsearch->searchTarget() : nullptr;
          },
          [this]() -> SearchTarget * { return binsearch()->searchTarget(); }),
      service(
          "nzbindex", "NZBIndex", &o.GSNZBIndex, "nzbindex_tabsheet",
          [this]() -> SearchTarget * { return m_nzbindex ? m_nzbindex->searchTarget() : nullptr; },
          [this]() -> SearchTarget * { return nzbindex()->searchTarget(); }),
      service(
          "nzbclub", "NZBClub", &o.GSNZBClub, "nzbclub_tabsheet",
          [this]() -> SearchTarget * { return m_nzbclub ? m_nzbclub->searchTarget() : nullptr; },
          [this]() -> SearchTarget * { return nzbclub()->searchTarget(); }),
      service(
          "NZBKing", "NZBKing", &o.GSNZBKing, "NZBKing_tabsheet",
          [this]() -> SearchTarget * { return m_nzbking ? m_nzbking->searchTarget() : nullptr; },
          [this]() -> SearchTarget * { return nzbking()->searchTarget(); }),
  };
  m_globalSearch = new TGlobalsearch(services, o, m_window);
  // The tabs in the order of the services, for the report of their ends.
  const QList<std::function<WebSearchTab *()>> tabs{
      [this] { return m_nzbsearch.data(); }, [this] { return m_binsearch.data(); },
      [this] { return m_nzbindex.data(); }, [this] { return m_nzbclub.data(); },
      [this] { return m_nzbking.data(); }};
  connect(m_globalSearch, &TGlobalsearch::searchesStarted, this,
          [this, services, tabs](const QList<int> &started) {
            QList<QPair<QString, WebSearchTab *>> followed;
            for (int i : started) {
              if (WebSearchTab *tab = tabs.at(i)()) {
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
  const std::pair<const char *, const char *> files[] = {
      {"binsearch_tab.zdk", "BSsearchstrings"},
      {"nzbclub_tab.zdk", "nzbclubsearchstrings"},
      {"nzbindex_tab.zdk", "NZBidxsearchstrings"},
      {"nzbsearch_tab.zdk", "NZBSrchsearchstrings"},
      {"NZBKing_tab.zdk", "NZBKingsearchstrings"}};
  for (const auto &[file, key] : files) {
    const QString path = misc.filePath(QLatin1String(file));
    IniFile ini;
    ini.load(path);
    ini.writeString(QStringLiteral("UIMisc"), QLatin1String(key), QString());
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
  for (const char *sheet : {"nzbsrch_tabsheet", "binsearch_tabsheet", "nzbindex_tabsheet",
                            "nzbclub_tabsheet", "NZBKing_tabsheet"}) {
    const bool undocked =
        m_window && m_window->undockedWindow(QString::fromLatin1(sheet)) != nullptr;
    forSheet(QString::fromLatin1(sheet),
             [undocked](WebSearchTab &tab) { tab.SaveSettings(!undocked); });
  }
}

void SearchTabsWiring::applyProxySettings() {
  forEachTab([](auto &tab) { tab.ApplyProxySettings(); });
}

void SearchTabsWiring::ApplyDropDownLimit() {
  const int limit = m_host.Settings ? m_host.Settings->GlobalDropdownLimit : 10;
  forEachTab([limit](auto &tab) { ::ApplyDropDownLimit(tab.dropDownBoxes(), limit); });
}
