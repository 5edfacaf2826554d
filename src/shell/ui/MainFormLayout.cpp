/*
 * Carries the main window's layout between the settings file and the live widgets, one step at a
 * time. load and save each switch on the step, look the widgets up by object name and hand the
 * larger sections to a pair of helpers that use the same keys. Static tables of trees and tabs
 * drive both directions, and their row numbers are used as indexes elsewhere, so their order
 * matters. Between the two passes the object keeps the undock flags, the skin name and the last
 * normal rectangle applied, which save can fall back on.
 */
#include "shell/ui/MainFormLayout.h"

#include "foundation/IniFile.h"
#include "foundation/Options.h"
#include "foundation/WindowSettings.h"
#include "foundation/ui/FreeWidthColumn.h"
#include "shell/ui/MainWindowSettings.h"
#include "shell/ui/TabPlaces.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

#include <span>
#include <vector>

// In the order of the keys in [Undocked tabs].
const std::vector<MainFormLayout::UndockableTab> MainFormLayout::UndockableTabs =
    PlaceTabs<UndockableTab>(
        {
            UndockableTab{"download_queue_tabsheet", "download_queue"},
            UndockableTab{"par2_tabsheet", "par2"},
            UndockableTab{"rss_tabsheet", "rss"},
            SearchTab::NzbSearch,
            SearchTab::NzbClub,
            SearchTab::NzbIndex,
            UndockableTab{"userzone_tabsheet", "userzone"},
            SearchTab::Binsearch,
            UndockableTab{"newsgroup_tabsheet", "newsgroups"},
            UndockableTab{"xpat_tabsheet", "xpat"},
            UndockableTab{"explorer_tabsheet", "explorer"},
            UndockableTab{"log_tabsheet", "log"},
            SearchTab::NzbKing,
        },
        [](const SearchTabKeys &row, bool) {
          // A search tab's short name becomes its key. Whether the list above names the tab makes
          // no difference here, so the flag is ignored.
          return UndockableTab{row.sheet, row.name};
        });

// Compares the sheet name exactly, case included. The result also indexes UndockedTabs, which runs
// parallel to this table.
int MainFormLayout::undockIndex(const QString &sheet) {
  for (int i = 0; i < int(std::size(UndockableTabs)); ++i) {
    if (sheet == QLatin1String(UndockableTabs[i].sheet)) {
      return i;
    }
  }
  return -1;
}

// The widths and visibilities are the defaults for keys the file lacks. Only the first `columns`
// entries of each array count, at most 13; in the queue tree the last three columns start hidden.
// The save steps address the rows by number, so a row that moves here must also move there.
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
  const char *indexKey;      // as the load reads it
  const char *savedIndexKey; // as the save writes it (names compare without regard to case)
  // A tab newer than the files of earlier versions: where a file has no
  // index for it, it goes right after this tab.
  const char *followsWhenMissing = nullptr;
};
// The two save orders below refer to these rows by number: 0 is the download queue and 12 the
// hovnews tab. A row put in the middle shifts the numbers after it, and those orders must shift
// too.
const std::vector<TabKeys> kTabList = PlaceTabs<TabKeys>(
    {
        TabKeys{"download_queue_tabsheet", "DQTabVisible", "DQTabIndex", "DQTabIndex"},
        TabKeys{"par2_tabsheet", "PAR2TabVisible", "PAR2Tabindex", "PAR2Tabindex"},
        TabKeys{"userzone_tabsheet", "UserzoneTabVisible", "UserZoneTabindex", "UserZoneTabindex"},
        TabKeys{"rss_tabsheet", "RSSTabVisible", "RSSTabindex", "RSSTabindex"},
        SearchTab::NzbSearch,
        SearchTab::Binsearch,
        SearchTab::NzbIndex,
        TabKeys{"newsgroup_tabsheet", "NGSTabVisible", "NGSTabindex", "NGSTabindex"},
        TabKeys{"xpat_tabsheet", "XPATTabVisible", "XPATTabindex", "XPATTabindex"},
        TabKeys{"explorer_tabsheet", "ExplorerTabVisible", "ExplorerTabindex", "ExplorerTabindex"},
        TabKeys{"log_tabsheet", "LOGTabVisible", "LOGTabindex", "LOGTabindex"},
        SearchTab::NzbClub,
        TabKeys{"hovnews_tabsheet", "HOVNewsTabVisible", "HOVNewsTabindex", "HOVNewsTabIndex"},
        SearchTab::NzbKing,
    },
    [](const SearchTabKeys &row, bool listed) {
      // NZBKing came after the files of earlier versions, as does every
      // search tab the list does not name.
      const bool newer = !listed || &row == &SearchTabKeyRows[std::size_t(SearchTab::NzbKing)];
      // A null last field tells loadTabs to use the tab's present position when the file has no
      // index. A tab with a name there gets -1 instead and is placed after the named tab.
      return TabKeys{row.sheet, row.visibleKey, row.indexKey, row.savedIndexKey,
                     newer ? row.follows : nullptr};
    });
// The save's order of the keys (indexes into kTabList); the tabs after
// these follow in the list's order.
constexpr int kSaveVisibleOrder[] = {0, 1, 8, 4, 5, 7, 10, 6, 9, 2, 3, 11, 12, 13};
// The same as the order above except that tab 12 comes first.
constexpr int kSaveIndexOrder[] = {12, 0, 1, 8, 4, 5, 7, 10, 6, 9, 2, 3, 11, 13};
// Appends the numbers from the length of `known` upwards, so `known` must hold each number below
// its length exactly once. With 14 known entries a fifteenth tab, number 14, is written last; a
// number left out of `known` would not be saved.
std::vector<int> saveOrder(std::span<const int> known) {
  std::vector<int> order(known.begin(), known.end());
  for (int tab = int(known.size()); tab < int(kTabList.size()); ++tab) {
    order.push_back(tab);
  }
  return order;
}

QTreeView *treeNamed(QWidget *window, const char *name) {
  return window->findChild<QTreeView *>(str(name));
}

} // namespace

// Neither argument is owned. The window is held by a guarded pointer, so load and save do nothing
// once it is destroyed; the options are a plain reference and must outlive this object.
MainFormLayout::MainFormLayout(QWidget *mainWindow, TOptions &options)
    : m_window(mainWindow), m_options(options) {}

// Searches the whole tree of children, not just the direct ones. The result is null when the
// window lacks the widget, so callers test it before use.
QWidget *MainFormLayout::find(const char *name) const {
  return m_window ? m_window->findChild<QWidget *>(str(name)) : nullptr;
}

// A step not handled here goes to OtherLoadStep, if set; save has no such hook and writes nothing
// for those steps.
void MainFormLayout::load(Step step, const IniFile &ini) {
  if (!m_window) {
    return;
  }
  switch (step) {
  case Step::MainForm:
    loadPlacement(ini);
    break;
  case Step::UndockedTabs:
    // Each flag is overwritten, with false for a missing key, so a second load leaves nothing from
    // the first. The array has UndockableCount places and the table must not have more rows.
    for (std::size_t i = 0; i < UndockableTabs.size(); ++i) {
      UndockedTabs[i] = ini.readBool(kUndocked, str(UndockableTabs[i].key), false);
    }
    break;
  case Step::TreeColumns:
    // All five trees are loaded in this one step, while save has a separate step for each.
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
    // Called by hand because a combo box signals only a real change of index: when the stored
    // index equals the current one, the handler would otherwise not run. Both boxes are set by
    // now.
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
      // Flags and actions are matched by position, separators included, so the order of the
      // toolbar's actions is part of the file format. The parsed list must have an entry for each
      // action.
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
    for (std::size_t i = 0; i < UndockableTabs.size(); ++i) {
      ini.writeBool(kUndocked, str(UndockableTabs[i].key), UndockedTabs[i]);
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
      // The section can be -1 when no column is sorted; it is stored as 0. True for the direction
      // means ascending, as loadTree reads it.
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
    // Takes the skin now in use. Without the callback the name from the last load is written back
    // unchanged.
    if (ActiveSkin) {
      SkinName = ActiveSkin();
    }
    ini.writeString(kUIMisc, QStringLiteral("SkinName"), SkinName);
    break;
  case Step::ThreadList:
    if (QWidget *panel = find("threadspanel")) {
      ini.writeInteger(kUIMisc, QStringLiteral("ThreadListHeight"), panel->height());
      // isHidden tells only whether the panel itself was hidden. isVisible would also be false
      // while the window or the panel's tab is not showing, and the panel would then be stored as
      // hidden. loadUiMisc reads both keys back in the Skin step.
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
  // 0 is normal, 1 minimized, 2 maximized. Only 2 is acted on, so a window saved while minimized
  // opens at its normal size.
  const int state = ini.readInteger(kMainForm, QStringLiteral("State"), 0);
  // A first start has no place yet: the middle of the screen.
  m_normal = ini.valueExists(kMainForm, QStringLiteral("Left")) ? PlacementOnScreen(saved)
                                                                : CentredPlacement(saved.size());
  // The maximized state is cleared before the geometry is set and put back afterwards, so that the
  // rectangle becomes the normal one, to which the window returns when it is restored.
  w->setWindowState(w->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  w->setGeometry(m_normal);
  auto *main = qobject_cast<QMainWindow *>(w);
  // A QMainWindow creates its status bar here if it has none; for another kind of widget the bar
  // may be null.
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
  // A window not shown yet may have no normal geometry. If it is maximized or minimized, its
  // current geometry would be the wrong one to keep, so the rectangle applied by loadPlacement is
  // used; otherwise the current geometry serves.
  if (!normal.isValid() || normal.isEmpty()) {
    normal =
        (w->isMaximized() || w->isMinimized()) && m_normal.isValid() ? m_normal : w->geometry();
  }
  ini.writeInteger(kMainForm, QStringLiteral("Left"), normal.left());
  ini.writeInteger(kMainForm, QStringLiteral("Top"), normal.top());
  ini.writeInteger(kMainForm, QStringLiteral("Height"), normal.height());
  ini.writeInteger(kMainForm, QStringLiteral("Width"), normal.width());
  // Minimized is tested first, so a maximized window that was then minimized is stored as 1.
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
  // Bounded by both the table and the header, so neither is read past its end when the view has
  // fewer columns than the table.
  const int columns = qMin(t.columns, header->count());
  QList<int> positions;
  for (int i = 0; i < columns; ++i) {
    header->resizeSection(
        i, ini.readInteger(section, QStringLiteral("Column%1Width").arg(i), t.widths[size_t(i)]));
    // Entry i is the visual place of logical column i, by default its own number. The places are
    // collected first and applied together, since moving one section shifts others.
    positions << ini.readInteger(section, QStringLiteral("Column%1Position").arg(i), i);
  }
  ApplyColumnPositions(header, positions);
  for (int i = 0; i < columns; ++i) {
    header->setSectionHidden(
        i, !ini.readBool(section, QStringLiteral("Column%1Visible").arg(i), t.visible[size_t(i)]));
  }
  // Only this tree has its sorting stored. With no keys in the file it is sorted by column 0,
  // descending.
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
  // Three loops rather than one, so that a new file lists all widths, then all positions, then all
  // visibilities.
  for (int i = 0; i < columns; ++i) {
    ini.writeInteger(section, QStringLiteral("Column%1Width").arg(i),
                     FreeWidthColumn::layoutWidth(tree, i));
  }
  for (int i = 0; i < columns; ++i) {
    // The visual index counts hidden columns too, so a hidden column keeps its place for when it
    // is shown again.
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
    // The first skin is the fallback when the stored name matches none. A match ignores case and
    // takes the list's spelling: "blue" in the file selects "Blue" and SkinName becomes "Blue".
    // With an empty list the name stays as read and no skin is set.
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
        // With sizes 400 and 200 and the panel second, a height of 100 gives 500 and 100. With a
        // total of 0 both sides get 100.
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
  // Zero or a negative width is ignored. A fixed width sets minimum and maximum alike, so the
  // layout can't stretch or shrink the widget afterwards.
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
    // This comes from the options, not from the file, so they must already be loaded when this
    // step runs.
    dock->setVisible(m_options.Visible);
  }
  loadWidth(ini, "NGTB", "NGTB2FilterWidth", "NG_filteredit");
  RestoreToolbarDockPositions(ini, m_window, QStringLiteral("NGTB"), 2);
  loadWidth(ini, "XPATTB", "XPATTB1SearchWidth", "XPAT_searchcombo");
  loadWidth(ini, "XPATTB", "XPATTB3FilterWidth", "XPAT_filteredit");
  RestoreToolbarDockPositions(ini, m_window, QStringLiteral("XPATTB"), 3);
}

// Works in passes that build on each other: tabs with a stored index are moved first, then newer
// tabs without one are placed beside their neighbours, and visibility is set last.
void MainFormLayout::loadTabs(const IniFile &ini) {
  auto *tabs = qobject_cast<QTabWidget *>(find("mainpagecontrol"));
  if (!tabs) {
    return;
  }
  SetTabImages(tabs, ini.readBool(kTabs, QStringLiteral("Showimages"), true),
               ini.readBool(kTabs, QStringLiteral("Smallimages"), false));
  const int count = int(kTabList.size());
  std::vector<QWidget *> pages;
  QList<int> values;
  for (const TabKeys &tab : kTabList) {
    // A missing page is kept as null so that pages, values and kTabList share the same index.
    pages.push_back(find(tab.sheet));
    const int current = pages.back() ? tabs->indexOf(pages.back()) : -1;
    // -1 marks a newer tab without a stored index for the second pass below. Other tabs default to
    // where they stand now.
    values << ini.readInteger(kTabs, str(tab.indexKey), tab.followsWhenMissing ? -1 : current);
  }
  for (const auto &[tab, k] : TabOrderMoves(values, count)) {
    // Looked up afresh for each move, because earlier moves shift the tabs. A target beyond the
    // last tab is skipped.
    const int from = pages[size_t(tab)] ? tabs->indexOf(pages[size_t(tab)]) : -1;
    if (from >= 0 && k < tabs->count()) {
      // Moving the tab in the bar moves its page in the tab widget too.
      tabs->tabBar()->moveTab(from, k);
    }
  }
  for (int i = 0; i < count; ++i) {
    QWidget *before = kTabList[size_t(i)].followsWhenMissing
                          ? find(kTabList[size_t(i)].followsWhenMissing)
                          : nullptr;
    if (values[i] != -1 || !pages[size_t(i)] || !before) {
      continue;
    }
    const int from = tabs->indexOf(pages[size_t(i)]);
    int to = tabs->indexOf(before) + 1;
    if (from >= 0 && to > 0) {
      // Taking the tab out from the left shifts its neighbour down by one. From 1 with the
      // neighbour at 4, `to` is 5 and becomes 4, since the neighbour ends at 3; from 6 with the
      // neighbour at 2, it stays 3.
      if (from < to) {
        --to;
      }
      tabs->tabBar()->moveTab(from, to);
    }
  }
  for (int i = 0; i < count; ++i) {
    if (pages[size_t(i)]) {
      tabs->setTabVisible(tabs->indexOf(pages[size_t(i)]),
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
  // All visibility keys are written before the indexes, each group in its own order. A page that
  // is missing or is not a tab at the moment writes nothing, so its old keys stay.
  for (int tab : saveOrder(kSaveVisibleOrder)) {
    const TabKeys &keys = kTabList[size_t(tab)];
    if (QWidget *page = find(keys.sheet); page && tabs->indexOf(page) >= 0) {
      ini.writeBool(kTabs, str(keys.visibleKey), tabs->isTabVisible(tabs->indexOf(page)));
    }
  }
  for (int tab : saveOrder(kSaveIndexOrder)) {
    const TabKeys &keys = kTabList[size_t(tab)];
    if (QWidget *page = find(keys.sheet); page && tabs->indexOf(page) >= 0) {
      // The index counts hidden tabs as well, so the stored order holds whichever tabs are shown.
      ini.writeInteger(kTabs, str(keys.savedIndexKey), tabs->indexOf(page));
    }
  }
}
