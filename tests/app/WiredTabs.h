#pragma once

#include "explorer/ui/ExplorerTabWiring.h"
#include "foundation/AppPaths.h"
#include "foundation/Options.h"
#include "newsgroups/ui/NewsgroupTabsWiring.h"
#include "rss/ui/RssWiring.h"
#include "search/ui/SearchTabsWiring.h"
#include "setup/ui/SetupWindows.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QUrl>

#include <memory>

// What main() puts on the main window besides its own parts: the options
// dialog, the RSS tab, the web search tabs, the explorer and the newsgroup
// and XPAT tabs. Imports from RSS go nowhere and the explorer opens no
// desktop program.
struct WiredTabs {
  WiredTabs(ZendrikRuntime &runtime, TZendrikMainForm &window, const QString &misc) {
    setup = new SetupWindows(runtime, window); // the window owns it
    rss = std::make_unique<RssWiring>(window, misc, [](const TNZBImportJob &) {});
    searchHost.Settings = &Options;
    searchHost.MiscFolder = misc;
    searchHost.NfoFolder = DataDir + QStringLiteral("NFO");
    searchHost.NfoWindows = window.nfoWindows();
    search = std::make_unique<SearchTabsWiring>(window, searchHost);
    explorerHost.Settings = &Options;
    explorerHost.MiscFolder = misc;
    explorerHost.OpenUrl = [](const QUrl &) { return true; };
    explorer = std::make_unique<ExplorerTabWiring>(window, explorerHost);
    newsgroups = std::make_unique<NewsgroupTabsWiring>(window, runtime, nullptr);
  }
  ~WiredTabs() {
    rss.reset(); // in the order main() lets them go, before the window
    newsgroups.reset();
    explorer.reset();
    search.reset();
  }

  SetupWindows *setup = nullptr;
  SearchTabHost searchHost;
  ExplorerHost explorerHost;
  std::unique_ptr<RssWiring> rss;
  std::unique_ptr<SearchTabsWiring> search;
  std::unique_ptr<ExplorerTabWiring> explorer;
  std::unique_ptr<NewsgroupTabsWiring> newsgroups;
};
