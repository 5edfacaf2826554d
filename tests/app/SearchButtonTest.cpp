// The toolbar's Search button and Ctrl+F open the web search tabs of the
// running program; the tab's window is made once, on the first visit.
#include "ProgramFixture.h"
#include "foundation/AppPaths.h"
#include "foundation/Options.h"
#include "search/ui/SearchTabsWiring.h"
#include "search/ui/TBinsearchform.h"
#include "search/ui/TNZBIndexform.h"

#include <QAction>
#include <QComboBox>
#include <QTabWidget>

TEST_F(ProgramFixture, SearchButtonAndCtrlFOpenTheSearchTabs) {
  writeSettings();
  start();
  SearchTabHost host;
  host.Settings = &Options;
  host.MiscFolder = misc();
  host.NfoFolder = DataDir + QStringLiteral("NFO");
  host.NfoWindows = window->nfoWindows();
  SearchTabsWiring search(*window, host);
  QTabWidget *pages = window->mainpagecontrol();
  QWidget *sheet = window->tabSheet(QStringLiteral("binsearch_tabsheet"));
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChildren<TBinsearchform *>().isEmpty()); // not before it is needed

  ASSERT_TRUE(action("mtb_search_button")->isEnabled());
  action("mtb_search_button")->trigger();
  EXPECT_EQ(pages->currentWidget(), sheet);
  ASSERT_EQ(sheet->findChildren<TBinsearchform *>().size(), 1);
  TBinsearchform *form = sheet->findChildren<TBinsearchform *>().first();
  EXPECT_TRUE(form->isVisible());

  pages->setCurrentIndex(0);
  QAction *ctrlF = window->action(QStringLiteral("GlobalSearchAction"));
  ASSERT_TRUE(ctrlF);
  EXPECT_EQ(ctrlF->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F));
  ctrlF->trigger();
  EXPECT_EQ(pages->currentWidget(), sheet);
  EXPECT_EQ(sheet->findChildren<TBinsearchform *>().size(), 1);

  // The NZBIndex tab's window comes with the first visit of its tab.
  QWidget *nzbindex = window->tabSheet(QStringLiteral("nzbindex_tabsheet"));
  ASSERT_TRUE(nzbindex);
  const int index = pages->indexOf(nzbindex);
  pages->setTabVisible(index, true);
  pages->setCurrentIndex(index);
  EXPECT_EQ(nzbindex->findChildren<TNZBIndexform *>().size(), 1);

  search.saveAll();
  EXPECT_TRUE(QFile::exists(misc() + "/" + TBinsearchform::settingsFileName()));
}
