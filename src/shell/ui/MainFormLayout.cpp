#include "shell/ui/MainFormLayout.h"

#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "shell/ui/MainWindowSettings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

const MainFormLayout::UndockableTab MainFormLayout::UndockableTabs[13] = {
    {"download_queue_tabsheet", "download_queue"},
    {"par2_tabsheet", "par2"},
    {"rss_tabsheet", "rss"},
    {"nzbsrch_tabsheet", "nzbsearch"},
    {"nzbclub_tabsheet", "nzbclub"},
    {"nzbindex_tabsheet", "nzbindex"},
    {"userzone_tabsheet", "userzone"},
    {"binsearch_tabsheet", "binsearch"},
    {"newsgroup_tabsheet", "newsgroups"},
    {"xpat_tabsheet", "xpat"},
    {"explorer_tabsheet", "explorer"},
    {"log_tabsheet", "log"},
    {"NZBKing_tabsheet", "NZBKing"},
};

int MainFormLayout::undockIndex(const QString &sheet) {
  for (int i = 0; i < int(std::size(UndockableTabs)); ++i) {
    if (sheet == QLatin1String(UndockableTabs[i].sheet)) {
      return i;
    }
  }
  return -1;
}

const MainFormLayout::TreeTable MainFormLayout::Trees[5] = {
    {"Queue tree",
     "downtree",
     13,
     {95, 95, 95, 95, 95, 95, 95, 95, 38, 95, 50, 50, 50},
     {true, true, true, true, true, true, true, true, true, true, false, false, false}},
    {"Thread tree", "threadtree", 5, {30, 100, 100, 100, 100}, {true, true, true, true, true}},
    {"Xpat tree",
     "xptree",
     7,
     {95, 95, 95, 95, 95, 95, 95},
     {true, true, true, true, true, true, true}},
    {"Groups tree", "groupstree", 3, {150, 150, 100}, {true, true, true}},
    {"Par2 tree", "par2tree", 6, {95, 95, 95, 95, 38, 50}, {true, true, true, true, true, true}},
};

namespace {

const QString kMainForm = QStringLiteral("Main form");
const QString kUndocked = QStringLiteral("Undocked tabs");
const QString kUIMisc = QStringLiteral("UIMisc");
const QString kTabs = QStringLiteral("Tabs");

QString str(const char *s) {
  return QString::fromLatin1(s);
}

// The tabs in the order the load treats them, with their keys.
struct TabKeys {
  const char *sheet;
  const char *visibleKey;
  const char *indexKey; // as the load reads it
};
const TabKeys kTabList[14] = {
    {"download_queue_tabsheet", "DQTabVisible", "DQTabIndex"},
    {"par2_tabsheet", "PAR2TabVisible", "PAR2Tabindex"},
    {"userzone_tabsheet", "UserzoneTabVisible", "UserZoneTabindex"},
    {"rss_tabsheet", "RSSTabVisible", "RSSTabindex"},
    {"nzbsrch_tabsheet", "NZBSrchTabVisible", "NZBSrchTabindex"},
    {"binsearch_tabsheet", "BSTabVisible", "BSTabindex"},
    {"nzbindex_tabsheet", "NZBidxTabVisible", "NZBidxTabindex"},
    {"newsgroup_tabsheet", "NGSTabVisible", "NGSTabindex"},
    {"xpat_tabsheet", "XPATTabVisible", "XPATTabindex"},
    {"explorer_tabsheet", "ExplorerTabVisible", "ExplorerTabindex"},
    {"log_tabsheet", "LOGTabVisible", "LOGTabindex"},
    {"nzbclub_tabsheet", "NZBClubTabVisible", "NZBClubTabindex"},
    {"hovnews_tabsheet", "HOVNewsTabVisible", "HOVNewsTabindex"},
    {"NZBKing_tabsheet", "NZBKingTabVisible", "NZBKingTabindex"},
};
constexpr int kBinsearch = 5;
constexpr int kNZBKing = 13;
// The save's order of the keys (indexes into kTabList), and its spelling of
// the index keys (names compare without regard to case).
constexpr int kSaveVisibleOrder[14] = {0, 1, 8, 4, 5, 7, 10, 6, 9, 2, 3, 11, 12, 13};
constexpr int kSaveIndexOrder[14] = {12, 0, 1, 8, 4, 5, 7, 10, 6, 9, 2, 3, 11, 13};
const char *saveIndexKey(int tab) {
  if (tab == 12) {
    return "HOVNewsTabIndex";
  }
  if (tab == 13) {
    return "NZBKingTabIndex";
  }
  return kTabList[tab].indexKey;
}

QTreeView *treeNamed(QWidget *window, const char *name) {
  return window->findChild<QTreeView *>(str(name));
}

} // namespace

MainFormLayout::MainFormLayout(QWidget *mainWindow, TOptions &options)
    : m_window(mainWindow), m_options(options) {}

QWidget *MainFormLayout::find(const char *name) const {
  return m_window ? m_window->findChild<QWidget *>(str(name)) : nullptr;
}

void MainFormLayout::load(Step step, const IniFile &ini) {
  if (!m_window) {
    return;
  }
  switch (step) {
  case Step::MainForm:
    loadPlacement(ini);
    break;
  case Step::UndockedTabs:
    for (int i = 0; i < 13; ++i) {
      UndockedTabs[size_t(i)] = ini.readBool(kUndocked, str(UndockableTabs[i].key), false);
    }
    break;
  case Step::TreeColumns:
    for (const TreeTable &t : Trees) {
      loadTree(t, ini);
    }
    break;
  case Step::Skin:
    loadUiMisc(ini);
    break;
  case Step::XpatBoxes: {
    if (auto *what = qobject_cast<QComboBox *>(find("XPAT_whatcombo"))) {
      what->setCurrentIndex(ini.readInteger(kUIMisc, QStringLiteral("XPATwhat"), 0));
    }
    if (auto *type = qobject_cast<QComboBox *>(find("XPAT_typecombo"))) {
      type->setCurrentIndex(ini.readInteger(kUIMisc, QStringLiteral("XPATtype"), 0));
    }
    if (XpatTypeChanged) {
      XpatTypeChanged();
    }
    break;
  }
  case Step::XpatHistory:
    if (auto *search = qobject_cast<QComboBox *>(find("XPAT_searchcombo"))) {
      search->clear(); // a second restore does not repeat the history
      search->addItems(
          SplitComboHistory(ini.readString(kUIMisc, QStringLiteral("XPATsearchstrings"), {})));
    }
    break;
  case Step::Toolbars:
    loadToolbars(ini);
    break;
  case Step::Tabs:
    loadTabs(ini);
    break;
  case Step::MainToolbarButtons:
    if (auto *bar = qobject_cast<QToolBar *>(find("maintoolbar"))) {
      const QList<QAction *> actions = bar->actions();
      const QList<bool> visible = ParseMainToolbarButtons(
          ini.readString(kUIMisc, QStringLiteral("MainToolbarButtons"), {}), int(actions.size()));
      for (int i = 0; i < actions.size(); ++i) {
        actions[i]->setVisible(visible[i]);
      }
      TidyMainToolbarDividers(bar);
    }
    break;
  default:
    if (OtherLoadStep) {
      OtherLoadStep(step);
    }
    break;
  }
}

void MainFormLayout::save(Step step, IniFile &ini) {
  if (!m_window) {
    return;
  }
  switch (step) {
  case Step::MainForm:
    savePlacement(ini);
    break;
  case Step::UndockedTabs:
    for (int i = 0; i < 13; ++i) {
      ini.writeBool(kUndocked, str(UndockableTabs[i].key), UndockedTabs[size_t(i)]);
    }
    break;
  case Step::QueueTree:
    saveTree(Trees[0], ini);
    break;
  case Step::ThreadTree:
    saveTree(Trees[1], ini);
    break;
  case Step::XpatTree:
    saveTree(Trees[2], ini);
    if (QTreeView *tree = treeNamed(m_window, "xptree")) {
      const QHeaderView *header = tree->header();
      ini.writeInteger(str(Trees[2].section), QStringLiteral("SortColumn"),
                       qMax(header->sortIndicatorSection(), 0));
      ini.writeBool(str(Trees[2].section), QStringLiteral("SortDirection"),
                    header->sortIndicatorOrder() == Qt::AscendingOrder);
    }
    break;
  case Step::GroupsTree:
    saveTree(Trees[3], ini);
    break;
  case Step::Par2Tree:
    saveTree(Trees[4], ini);
    break;
  case Step::DQTBDock:
    SaveToolbarDockPositions(ini, m_window, QStringLiteral("DQTB"), 2);
    break;
  case Step::DQTBFilter:
    saveWidth(ini, "DQTB", "DQTB2FilterWidth", "downtoolfilteredit");
    break;
  case Step::NGTB:
    SaveToolbarDockPositions(ini, m_window, QStringLiteral("NGTB"), 2);
    saveWidth(ini, "NGTB", "NGTB2FilterWidth", "NG_filteredit");
    break;
  case Step::XPATTB:
    saveWidth(ini, "XPATTB", "XPATTB1SearchWidth", "XPAT_searchcombo");
    saveWidth(ini, "XPATTB", "XPATTB3FilterWidth", "XPAT_filteredit");
    SaveToolbarDockPositions(ini, m_window, QStringLiteral("XPATTB"), 3);
    break;
  case Step::UIMiscFirst:
    saveWidth(ini, "UIMisc", "XpatFavouriteListWidth", "xpat_leftpanel");
    break;
  case Step::Skin:
    if (ActiveSkin) {
      SkinName = ActiveSkin();
    }
    ini.writeString(kUIMisc, QStringLiteral("SkinName"), SkinName);
    break;
  case Step::ThreadList:
    if (QWidget *panel = find("threadspanel")) {
      ini.writeInteger(kUIMisc, QStringLiteral("ThreadListHeight"), panel->height());
      ini.writeBool(kUIMisc, QStringLiteral("ThreadListVisible"), !panel->isHidden());
    }
    break;
  case Step::XpatBoxes:
    if (auto *what = qobject_cast<QComboBox *>(find("XPAT_whatcombo"))) {
      ini.writeInteger(kUIMisc, QStringLiteral("XPATwhat"), what->currentIndex());
    }
    if (auto *type = qobject_cast<QComboBox *>(find("XPAT_typecombo"))) {
      ini.writeInteger(kUIMisc, QStringLiteral("XPATtype"), type->currentIndex());
    }
    break;
  case Step::XpatHistory:
    if (auto *search = qobject_cast<QComboBox *>(find("XPAT_searchcombo"))) {
      QStringList items;
      for (int i = 0; i < search->count(); ++i) {
        items << search->itemText(i);
      }
      ini.writeString(kUIMisc, QStringLiteral("XPATsearchstrings"), JoinComboHistory(items));
    }
    break;
  case Step::Tabs:
    saveTabs(ini);
    break;
  case Step::MainToolbarButtons:
    if (auto *bar = qobject_cast<QToolBar *>(find("maintoolbar"))) {
      QList<bool> visible;
      for (QAction *action : bar->actions()) {
        visible << action->isVisible();
      }
      ini.writeString(kUIMisc, QStringLiteral("MainToolbarButtons"),
                      FormatMainToolbarButtons(visible));
    }
    break;
  default:
    break;
  }
}

void MainFormLayout::loadPlacement(const IniFile &ini) {
  QWidget *w = m_window;
  const QRect saved(ini.readInteger(kMainForm, QStringLiteral("Left"), 0),
                    ini.readInteger(kMainForm, QStringLiteral("Top"), 0),
                    qMax(ini.readInteger(kMainForm, QStringLiteral("Width"), 800), 100),
                    qMax(ini.readInteger(kMainForm, QStringLiteral("Height"), 600), 100));
  const int state = ini.readInteger(kMainForm, QStringLiteral("State"), 0);
  // A first start has no place yet: the middle of the screen.
  m_normal = ini.valueExists(kMainForm, QStringLiteral("Left")) ? PlacementOnScreen(saved)
                                                                : CentredPlacement(saved.size());
  w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  w->setGeometry(m_normal);
  auto *main = qobject_cast<QMainWindow *>(w);
  QStatusBar *bar = main ? main->statusBar() : w->findChild<QStatusBar *>();
  if (state == 2) {
    w->setWindowState(w->windowState() | Qt::WindowMaximized);
  }
  if (bar) {
    bar->setSizeGripEnabled(state != 2);
  }
  KeepFrameOnScreen(w);
}

void MainFormLayout::savePlacement(IniFile &ini) {
  QWidget *w = m_window;
  QRect normal = w->normalGeometry();
  if (!normal.isValid() || normal.isEmpty()) {
    normal =
        (w->isMaximized() || w->isMinimized()) && m_normal.isValid() ? m_normal : w->geometry();
  }
  ini.writeInteger(kMainForm, QStringLiteral("Left"), normal.left());
  ini.writeInteger(kMainForm, QStringLiteral("Top"), normal.top());
  ini.writeInteger(kMainForm, QStringLiteral("Height"), normal.height());
  ini.writeInteger(kMainForm, QStringLiteral("Width"), normal.width());
  ini.writeInteger(kMainForm, QStringLiteral("State"),
                   w->isMinimized()   ? 1
                   : w->isMaximized() ? 2
                                      : 0);
}

void MainFormLayout::loadTree(const TreeTable &t, const IniFile &ini) {
  QTreeView *tree = treeNamed(m_window, t.tree);
  if (!tree) {
    return;
  }
  QHeaderView *header = tree->header();
  const QString section = str(t.section);
  const int columns = qMin(t.columns, header->count());
  QList<int> positions;
  for (int i = 0; i < columns; ++i) {
    header->resizeSection(
        i, ini.readInteger(section, QStringLiteral("Column%1Width").arg(i), t.widths[size_t(i)]));
    positions << ini.readInteger(section, QStringLiteral("Column%1Position").arg(i), i);
  }
  ApplyColumnPositions(header, positions);
  for (int i = 0; i < columns; ++i) {
    header->setSectionHidden(
        i, !ini.readBool(section, QStringLiteral("Column%1Visible").arg(i), t.visible[size_t(i)]));
  }
  if (qstrcmp(t.tree, "xptree") == 0) {
    const int column = ini.readInteger(section, QStringLiteral("SortColumn"), 0);
    const bool ascending = ini.readBool(section, QStringLiteral("SortDirection"), false);
    tree->sortByColumn(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  }
}

void MainFormLayout::saveTree(const TreeTable &t, IniFile &ini) {
  QTreeView *tree = treeNamed(m_window, t.tree);
  if (!tree) {
    return;
  }
  const QHeaderView *header = tree->header();
  const QString section = str(t.section);
  const int columns = qMin(t.columns, header->count());
  for (int i = 0; i < columns; ++i) {
    ini.writeInteger(section, QStringLiteral("Column%1Width").arg(i),
                     FreeWidthColumn::layoutWidth(tree, i));
  }
  for (int i = 0; i < columns; ++i) {
    ini.writeInteger(section, QStringLiteral("Column%1Position").arg(i), header->visualIndex(i));
  }
  for (int i = 0; i < columns; ++i) {
    ini.writeBool(section, QStringLiteral("Column%1Visible").arg(i), !header->isSectionHidden(i));
  }
}

void MainFormLayout::loadUiMisc(const IniFile &ini) {
  SkinName = ini.readString(kUIMisc, QStringLiteral("SkinName"), QString());
  if (SkinNames && SetSkin) {
    const QStringList skins = SkinNames();
    QString chosen = skins.isEmpty() ? QString() : skins.first();
    for (const QString &skin : skins) {
      if (skin.compare(SkinName, Qt::CaseInsensitive) == 0) {
        chosen = skin;
        break;
      }
    }
    if (!chosen.isEmpty()) {
      SkinName = chosen;
      SetSkin(chosen);
    }
  }
  loadWidth(ini, "UIMisc", "XpatFavouriteListWidth", "xpat_leftpanel");
  if (QWidget *panel = find("threadspanel")) {
    const int height = ini.readInteger(kUIMisc, QStringLiteral("ThreadListHeight"), 100);
    const bool visible = ini.readBool(kUIMisc, QStringLiteral("ThreadListVisible"), true);
    if (auto *splitter = qobject_cast<QSplitter *>(panel->parentWidget())) {
      QList<int> sizes = splitter->sizes();
      const int at = splitter->indexOf(panel);
      if (at >= 0 && sizes.size() > 1) {
        int total = 0;
        for (int s : sizes) {
          total += s;
        }
        sizes[at] = height;
        // Before the window is laid out the splitter has no size yet: the
        // other side must not get 0, which the splitter takes as collapsed.
        sizes[at == 0 ? 1 : 0] = qMax(total - height, qMax(height, 1));
        splitter->setSizes(sizes);
      }
    }
    panel->resize(panel->width(), height);
    panel->setVisible(visible);
    // A splitter hides the handle of a hidden side itself; only a separate
    // splitter widget is hidden here, never the splitter holding the queue.
    QWidget *splitterHandle = find("threadspanelsplitter");
    if (splitterHandle && splitterHandle != panel->parentWidget()) {
      splitterHandle->setVisible(visible);
    }
  }
}

void MainFormLayout::loadWidth(const IniFile &ini, const char *section, const char *key,
                               const char *widget) {
  QWidget *w = find(widget);
  if (!w || !ini.valueExists(str(section), str(key))) {
    return; // the window definition's width stays
  }
  const int width = ini.readInteger(str(section), str(key), w->width());
  if (width > 0) {
    w->setFixedWidth(width);
  }
}

void MainFormLayout::saveWidth(IniFile &ini, const char *section, const char *key,
                               const char *widget) {
  if (QWidget *w = find(widget)) {
    ini.writeInteger(str(section), str(key), w->width());
  }
}

void MainFormLayout::loadToolbars(const IniFile &ini) {
  loadWidth(ini, "DQTB", "DQTB2FilterWidth", "downtoolfilteredit");
  RestoreToolbarDockPositions(ini, m_window, QStringLiteral("DQTB"), 2);
  if (QWidget *dock = find("DQDock")) {
    dock->setVisible(m_options.Visible);
  }
  loadWidth(ini, "NGTB", "NGTB2FilterWidth", "NG_filteredit");
  RestoreToolbarDockPositions(ini, m_window, QStringLiteral("NGTB"), 2);
  loadWidth(ini, "XPATTB", "XPATTB1SearchWidth", "XPAT_searchcombo");
  loadWidth(ini, "XPATTB", "XPATTB3FilterWidth", "XPAT_filteredit");
  RestoreToolbarDockPositions(ini, m_window, QStringLiteral("XPATTB"), 3);
}

void MainFormLayout::loadTabs(const IniFile &ini) {
  auto *tabs = qobject_cast<QTabWidget *>(find("mainpagecontrol"));
  if (!tabs) {
    return;
  }
  SetTabImages(tabs, ini.readBool(kTabs, QStringLiteral("Showimages"), true),
               ini.readBool(kTabs, QStringLiteral("Smallimages"), false));
  QWidget *pages[14];
  QList<int> values;
  for (int i = 0; i < 14; ++i) {
    pages[i] = find(kTabList[i].sheet);
    const int current = pages[i] ? tabs->indexOf(pages[i]) : -1;
    values << ini.readInteger(kTabs, str(kTabList[i].indexKey), i == kNZBKing ? -1 : current);
  }
  for (const auto &[tab, k] : TabOrderMoves(values, 14)) {
    const int from = pages[tab] ? tabs->indexOf(pages[tab]) : -1;
    if (from >= 0 && k < tabs->count()) {
      tabs->tabBar()->moveTab(from, k);
    }
  }
  if (values[kNZBKing] == -1 && pages[kNZBKing] && pages[kBinsearch]) {
    const int from = tabs->indexOf(pages[kNZBKing]);
    int to = tabs->indexOf(pages[kBinsearch]) + 1;
    if (from >= 0 && to > 0) {
      if (from < to) {
        --to;
      }
      tabs->tabBar()->moveTab(from, to);
    }
  }
  for (int i = 0; i < 14; ++i) {
    if (pages[i]) {
      tabs->setTabVisible(tabs->indexOf(pages[i]),
                          ini.readBool(kTabs, str(kTabList[i].visibleKey), true));
    }
  }
}

void MainFormLayout::saveTabs(IniFile &ini) {
  auto *tabs = qobject_cast<QTabWidget *>(find("mainpagecontrol"));
  if (!tabs) {
    return;
  }
  ini.writeBool(kTabs, QStringLiteral("Showimages"), TabImagesShown(tabs));
  ini.writeBool(kTabs, QStringLiteral("Smallimages"), TabImagesSmall(tabs));
  for (int tab : kSaveVisibleOrder) {
    if (QWidget *page = find(kTabList[tab].sheet); page && tabs->indexOf(page) >= 0) {
      ini.writeBool(kTabs, str(kTabList[tab].visibleKey), tabs->isTabVisible(tabs->indexOf(page)));
    }
  }
  for (int tab : kSaveIndexOrder) {
    if (QWidget *page = find(kTabList[tab].sheet); page && tabs->indexOf(page) >= 0) {
      ini.writeInteger(kTabs, str(saveIndexKey(tab)), tabs->indexOf(page));
    }
  }
}
