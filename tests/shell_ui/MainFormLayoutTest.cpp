/*
 * Round-trips a main window's layout through a config file in a temporary directory, checking both
 * the restored widgets and the raw keys. A test calls start() to load the file into a new fake
 * window, changes the widgets, calls save(), and calls start() again to see what the next run
 * would see. Both helpers make their own layout and config objects, so the undocked flags travel
 * between them in the fixture. The last test uses no file and applies panel and toolbar settings
 * to a fake window directly.
 */
#include "shell/ui/MainFormLayout.h"

#include "foundation/ConfigFile.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "shell/ui/MainWindowSettings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include <memory>

namespace {

// The order is the initial tab order: the constructor takes index 0 as the page that holds the
// queue widgets, and NZBKing starts last, at 13, so its later place after Binsearch must come from
// loading.
const char *const kSheets[14] = {
    "download_queue_tabsheet", "par2_tabsheet",      "userzone_tabsheet", "rss_tabsheet",
    "nzbsrch_tabsheet",        "binsearch_tabsheet", "nzbindex_tabsheet", "newsgroup_tabsheet",
    "xpat_tabsheet",           "explorer_tabsheet",  "log_tabsheet",      "nzbclub_tabsheet",
    "hovnews_tabsheet",        "NZBKing_tabsheet"};

// A main window with the components the layout keys name.
class FakeMainWindow : public QMainWindow {
public:
  FakeMainWindow() {
    setObjectName("ZendrikMainForm");
    tabs = new QTabWidget(this);
    tabs->setObjectName("mainpagecontrol");
    setCentralWidget(tabs);
    for (const char *name : kSheets) {
      auto *sheet = new QWidget;
      // tabOrder() identifies a page by this object name, not by its tab text.
      sheet->setObjectName(name);
      tabs->addTab(sheet, name);
    }
    auto *queuePage = tabs->widget(0);
    auto *layout = new QVBoxLayout(queuePage);
    // Toolbar rows and breaks are a QMainWindow feature, so the queue page nests one; the first
    // test moves DQTB1 to a second row in it.
    dock = new QMainWindow(queuePage);
    dock->setObjectName("DQDock");
    layout->addWidget(dock);
    for (const char *name : {"DQTB1", "DQTB2"}) {
      auto *bar = new QToolBar(dock);
      bar->setObjectName(name);
      bar->addAction(name);
      dock->addToolBar(bar);
    }
    filter = new QLineEdit;
    filter->setObjectName("downtoolfilteredit");
    // DQTB2 must already exist here. The toolbar takes ownership of the edit, which was made
    // without a parent.
    dock->findChild<QToolBar *>("DQTB2")->addWidget(filter);
    queue = addTree("downtree", 13, layout);
    xpat = addTree("xptree", 7, layout);
    addTree("threadtree", 5, layout);
    what = new QComboBox(queuePage);
    what->setObjectName("XPAT_whatcombo");
    what->addItems({"subject", "poster"});
    search = new QComboBox(queuePage);
    search->setObjectName("XPAT_searchcombo");
    threads = new QWidget(queuePage);
    threads->setObjectName("threadspanel");
    toolbar = addToolBar("main");
    toolbar->setObjectName("maintoolbar");
    for (const char *name : {"connect", "pause", "add", "setup"}) {
      toolbar->addAction(name);
    }
    for (const char *name : StatusPanelNames) {
      auto *panel = new QLabel(name);
      panel->setObjectName(name);
      statusBar()->addWidget(panel);
    }
    // Parented to the status bar but not added to its layout, so it keeps the size given here.
    graph = new QLabel(statusBar());
    graph->setObjectName("msb_speedgraph32");
    graph->resize(120, 16);
  }

  QTreeView *addTree(const char *name, int columns, QVBoxLayout *layout) {
    auto *tree = new QTreeView;
    tree->setObjectName(name);
    // The model belongs to the tree and goes with it. Header sections exist only once a model is
    // set, so this has to precede any loading of column widths, positions or hidden flags.
    tree->setModel(new QStandardItemModel(3, columns, tree));
    layout->addWidget(tree);
    return tree;
  }
  // Hidden tabs still count in a QTabWidget, so the list holds every page and hiding one doesn't
  // change the order.
  QStringList tabOrder() const {
    QStringList order;
    for (int i = 0; i < tabs->count(); ++i) {
      order << tabs->widget(i)->objectName();
    }
    return order;
  }

  // Plain pointers without ownership: Qt's parent tree deletes the widgets together with the
  // window.
  QTabWidget *tabs;
  QMainWindow *dock;
  QLineEdit *filter;
  QTreeView *queue;
  QTreeView *xpat;
  QComboBox *what;
  QComboBox *search;
  QWidget *threads;
  QToolBar *toolbar;
  QLabel *graph;
};

class MainFormLayoutTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
  QString path() const { return QDir(m_dir.path()).filePath("config.zdk"); }

  // Loads the file into a new window, as the next start does.
  std::unique_ptr<FakeMainWindow> start(TOptions &options) {
    auto window = std::make_unique<FakeMainWindow>();
    MainFormLayout layout(window.get(), options);
    ConfigFile config(options);
    config.setSecretKeyFile(QDir(m_dir.path()).filePath("secret.key"));
    config.setLayout(&layout);
    // The first start finds no file, and loading must succeed then too. EXPECT is used because
    // ASSERT can't return from a function that yields a value.
    EXPECT_TRUE(config.CFG_load(path()));
    // Has to follow the load, which fills the options that decide which panels show.
    ApplyStatusbarPanels(window.get(), options);
    // The layout object ends with this function, so its flags are copied out for save() and for
    // the test.
    undocked = layout.UndockedTabs;
    return window;
  }
  void save(FakeMainWindow *window, TOptions &options) {
    MainFormLayout layout(window, options);
    // A new layout knows nothing of the flags an earlier one loaded, so they are handed over
    // before writing.
    layout.UndockedTabs = undocked;
    ConfigFile config(options);
    config.setSecretKeyFile(QDir(m_dir.path()).filePath("secret.key"));
    config.setLayout(&layout);
    ASSERT_TRUE(config.CFG_save(m_dir.path(), "config.zdk"));
  }

  QTemporaryDir m_dir;
  std::array<bool, 13> undocked{};
};

TEST_F(MainFormLayoutTest, ChangedLayoutComesBackAtTheNextStart) {
  TOptions options;
  auto window = start(options);
  // Defaults of an empty file.
  EXPECT_EQ(window->queue->header()->sectionSize(8), 38);
  EXPECT_TRUE(window->queue->header()->isSectionHidden(11));
  EXPECT_EQ(window->geometry().size(), QSize(800, 600));

  // The user rearranges everything.
  QHeaderView *header = window->queue->header();
  // moveSection() takes visual positions, so column 3 is translated first. The resize and hide
  // calls below take logical columns and are unaffected by the move.
  header->moveSection(header->visualIndex(3), 0);
  header->resizeSection(1, 222);
  // One column shown by default is hidden and one hidden by default is shown, so both directions
  // must survive the file.
  header->setSectionHidden(2, true);
  header->setSectionHidden(11, false);
  window->xpat->sortByColumn(4, Qt::AscendingOrder);
  // An empty file put the NZBKing tab after Binsearch.
  EXPECT_EQ(window->tabs->indexOf(window->findChild<QWidget *>("NZBKing_tabsheet")), 6);
  window->tabs->tabBar()->moveTab(
      window->tabs->indexOf(window->findChild<QWidget *>("log_tabsheet")), 0);
  window->tabs->setTabVisible(window->tabs->indexOf(window->findChild<QWidget *>("rss_tabsheet")),
                              false);
  SetTabImages(window->tabs, true, true);
  window->toolbar->actions().at(2)->setVisible(false);
  window->setGeometry(40, 50, 720, 520); // inside the smallest test screen (800x600)
  window->what->setCurrentIndex(1);
  // Covers clean-up of the list: the padded entry comes back trimmed and the empty one is dropped,
  // so three items become two, stored as "first|second".
  window->search->addItems({"first", " second\t", ""});
  window->filter->setFixedWidth(177);
  // Removing a toolbar also hides it, hence the show() after it is added again. The break goes in
  // before the toolbar so that DQTB1 lands on a new row.
  window->dock->removeToolBar(window->dock->findChild<QToolBar *>("DQTB1"));
  window->dock->addToolBarBreak();
  window->dock->addToolBar(window->dock->findChild<QToolBar *>("DQTB1"));
  window->dock->findChild<QToolBar *>("DQTB1")->show();
  options.Panel3Visible = false;
  undocked[11] = true;
  const QStringList order = window->tabOrder();
  save(window.get(), options);
  // The first window is gone and the options are new, so what the second start shows can only come
  // from the file.
  window.reset();

  TOptions reread;
  auto again = start(reread);
  QHeaderView *h = again->queue->header();
  EXPECT_EQ(h->logicalIndex(0), 3);
  EXPECT_EQ(h->sectionSize(1), 222);
  EXPECT_TRUE(h->isSectionHidden(2));
  EXPECT_FALSE(h->isSectionHidden(11));
  EXPECT_EQ(again->xpat->header()->sortIndicatorSection(), 4);
  EXPECT_EQ(again->xpat->header()->sortIndicatorOrder(), Qt::AscendingOrder);
  EXPECT_EQ(again->tabOrder(), order);
  EXPECT_FALSE(
      again->tabs->isTabVisible(again->tabs->indexOf(again->findChild<QWidget *>("rss_tabsheet"))));
  EXPECT_TRUE(TabImagesSmall(again->tabs));
  EXPECT_FALSE(again->toolbar->actions().at(2)->isVisible());
  EXPECT_TRUE(again->toolbar->actions().at(3)->isVisible());
  EXPECT_EQ(again->geometry(), QRect(40, 50, 720, 520));
  EXPECT_EQ(again->what->currentIndex(), 1);
  EXPECT_EQ(again->search->count(), 2);
  EXPECT_EQ(again->search->itemText(1), "second");
  EXPECT_EQ(again->filter->width(), 177);
  EXPECT_FALSE(reread.Panel3Visible);
  // The window is never shown, so isVisible() would be false for every panel; isHidden() tells an
  // explicit hide apart from that.
  EXPECT_TRUE(again->findChild<QLabel *>("msb_queue")->isHidden());
  EXPECT_FALSE(again->findChild<QLabel *>("msb_eta")->isHidden());
  EXPECT_TRUE(undocked[11]);
  EXPECT_FALSE(undocked[0]);
  auto *dq1 = again->dock->findChild<QToolBar *>("DQTB1");
  auto *dq2 = again->dock->findChild<QToolBar *>("DQTB2");
  EXPECT_EQ(again->dock->toolBarBreak(dq1), true); // DQTB1 starts the second row
  EXPECT_FALSE(again->dock->toolBarBreak(dq2));

  // The file holds the keys under the names other versions read.
  IniFile ini;
  ASSERT_TRUE(ini.load(path()));
  // The stored number is the visual place of column 3, which was moved to the front.
  EXPECT_EQ(ini.readInteger("Queue tree", "Column3Position", -1), 0);
  EXPECT_EQ(ini.readInteger("Tabs", "LOGTabindex", -1), 0);
  EXPECT_TRUE(ini.valueExists("Tabs", "NZBKingTabIndex"));
  // One digit for each toolbar action in order; the third, "add", was hidden, giving 1101.
  EXPECT_EQ(ini.readString("UIMisc", "MainToolbarButtons", ""), "1101");
  EXPECT_EQ(ini.readString("UIMisc", "XPATsearchstrings", ""), "first|second");
  // 0 stands for a normal window; the next test expects 2 for a maximised one.
  EXPECT_EQ(ini.readInteger("Main form", "State", -1), 0);
}

TEST_F(MainFormLayoutTest, MaximisedWindowKeepsItsNormalRectangle) {
  TOptions options;
  auto window = start(options);
  // Set while the window is still normal, as this is the rectangle that must be saved, not the
  // maximised one.
  window->setGeometry(10, 20, 640, 480);
  window->show();
  window->showMaximized();
  save(window.get(), options);
  window.reset();
  IniFile ini;
  ASSERT_TRUE(ini.load(path()));
  EXPECT_EQ(ini.readInteger("Main form", "State", -1), 2);
  EXPECT_EQ(ini.readInteger("Main form", "Width", -1), 640);

  auto again = start(options);
  EXPECT_TRUE(again->isMaximized());
  EXPECT_FALSE(again->statusBar()->isSizeGripEnabled());
}

TEST_F(MainFormLayoutTest, TabOrderRules) {
  // Reverse indexes give the reverse order; a file without the NZBKing key
  // puts that tab right after Binsearch.
  const char *keys[13] = {
      "DQTabIndex",  "PAR2Tabindex",    "UserZoneTabindex", "RSSTabindex",  "NZBSrchTabindex",
      "BSTabindex",  "NZBidxTabindex",  "NGSTabindex",      "XPATTabindex", "ExplorerTabindex",
      "LOGTabindex", "NZBClubTabindex", "HOVNewsTabindex"};
  IniFile ini;
  for (int i = 0; i < 13; ++i) {
    // Gives the queue tab 12 and HOVNews 0. Binsearch, at i = 5, gets 7, so it lands at position 7
    // and NZBKing, which has no key, follows at 8. The queue is then pushed to 13, the last place.
    ini.writeInteger("Tabs", keys[i], 12 - i);
  }
  ASSERT_TRUE(ini.save(path()));
  TOptions options;
  auto window = start(options);
  const QStringList order = window->tabOrder();
  EXPECT_EQ(order.first(), "hovnews_tabsheet");
  EXPECT_EQ(order.indexOf("NZBKing_tabsheet"), order.indexOf("binsearch_tabsheet") + 1);
  EXPECT_EQ(order.last(), "download_queue_tabsheet");
}

TEST_F(MainFormLayoutTest, StatusPanelsAndToolbarModes) {
  FakeMainWindow window;
  TOptions o;
  o.Panel2Visible = false;
  // The one Panel2 setting governs both the msb_speedgraph panel and the separate graph label; the
  // second call shows that switching it on brings the graph back.
  ApplyStatusbarPanels(&window, o);
  EXPECT_TRUE(window.graph->isHidden());
  EXPECT_TRUE(window.findChild<QLabel *>("msb_speedgraph")->isHidden());
  o.Panel2Visible = true;
  o.Panel1width = 77;
  ApplyStatusbarPanels(&window, o);
  EXPECT_EQ(window.findChild<QLabel *>("msb_speed")->width(), 77);
  EXPECT_FALSE(window.graph->isHidden());

  SetMainToolbarMode(window.toolbar, 2, o);
  EXPECT_EQ(window.toolbar->toolButtonStyle(), Qt::ToolButtonTextOnly);
  // The mode's height is the least one: the ">>" extension grows the bar.
  EXPECT_EQ(window.toolbar->minimumHeight(), 21);
  // QWIDGETSIZE_MAX is Qt's value for no upper limit.
  EXPECT_EQ(window.toolbar->maximumHeight(), QWIDGETSIZE_MAX);
  SetMainToolbarMode(window.toolbar, 5, o);
  EXPECT_EQ(window.toolbar->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(window.toolbar->minimumHeight(), 57);
  EXPECT_EQ(window.toolbar->widgetForAction(window.toolbar->actions().first())->size(),
            QSize(55, 55));
}

} // namespace
