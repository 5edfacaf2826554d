// The explorer tab in the running program's main window: made on the first
// visit of its tab, its docked layout kept through undocking, its folder kept
// through a re-dock, and only the folder written at an undocked exit; its
// Type and Modified columns whole while the list has room for them.
#include "CutColumns.h"
#include "ProgramFixture.h"
#include "explorer/ui/ExplorerFileModel.h"
#include "explorer/ui/ExplorerTabWiring.h"
#include "explorer/ui/TExplorerform.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"

#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>

namespace {

struct ExplorerFile {
  int column1 = 0;
  QString folder;
};

ExplorerFile readExplorerFile(const QString &misc) {
  IniFile ini;
  ini.load(misc + QLatin1Char('/') + TExplorerform::settingsFileName());
  return {ini.readInteger(QStringLiteral("Exp tree"), QStringLiteral("Column1Width"), 0),
          ini.readString(QStringLiteral("UIMisc"), QStringLiteral("ExplorerFolder"), {})};
}

// The program's settings and misc folder, as the shell gives them.
ExplorerHost explorerHost(TOptions &settings, const QString &misc) {
  ExplorerHost host;
  host.Settings = &settings;
  host.MiscFolder = misc;
  return host;
}

// Shows the explorer tab of the sheet; its window is made on the first visit.
TExplorerform *showExplorerTab(QTabWidget *pages, QWidget *sheet) {
  pages->setTabVisible(pages->indexOf(sheet), true);
  pages->setCurrentWidget(sheet);
  const QList<TExplorerform *> forms = sheet->findChildren<TExplorerform *>();
  return forms.size() == 1 ? forms.first() : nullptr;
}

} // namespace

TEST_F(ProgramFixture, TheExplorerTabKeepsItsLayoutAndFolderThroughUndocking) {
  const QString a = home.filePath(QStringLiteral("a"));
  const QString b = home.filePath(QStringLiteral("b"));
  const QString c = home.filePath(QStringLiteral("c"));
  for (const QString &folder : {a, b, c}) {
    ASSERT_TRUE(QDir().mkpath(folder));
  }
  writeSettings();
  start();
  Options.DownloadDir = a;
  ExplorerHost host = explorerHost(Options, misc());
  host.OpenUrl = [](const QUrl &) { return true; };
  ExplorerTabWiring wiring(*window, host);
  const QString name = QStringLiteral("explorer_tabsheet");
  QWidget *sheet = window->tabSheet(name);
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChildren<TExplorerform *>().isEmpty()); // not before it is needed

  QTabWidget *pages = window->mainpagecontrol();
  TExplorerform *form = showExplorerTab(pages, sheet);
  ASSERT_TRUE(form);
  EXPECT_EQ(form->parentWidget(), sheet);
  EXPECT_EQ(form->currentFolder(), a);

  // Undocking writes the docked layout first.
  ASSERT_TRUE(form->browseTo(b));
  form->list()->header()->resizeSection(1, 111);
  ASSERT_TRUE(window->UndockTab(name));
  EXPECT_EQ(readExplorerFile(misc()).column1, 111);
  EXPECT_EQ(readExplorerFile(misc()).folder, b);

  // The user's re-dock brings the docked layout back in the folder shown.
  form->list()->header()->resizeSection(1, 60);
  ASSERT_TRUE(form->browseTo(c));
  window->DockTab(name);
  EXPECT_EQ(form->list()->header()->sectionSize(1), 111);
  EXPECT_EQ(form->currentFolder(), c);
  EXPECT_EQ(pages->currentWidget(), sheet);

  // At an exit while undocked only the folder is written.
  ASSERT_TRUE(window->UndockTab(name));
  form->list()->header()->resizeSection(1, 70);
  ASSERT_TRUE(form->browseTo(a));
  wiring.saveAll();
  EXPECT_EQ(readExplorerFile(misc()).column1, 111);
  EXPECT_EQ(readExplorerFile(misc()).folder, a);
}

TEST_F(ProgramFixture, AnExplorerTabSavedAsUndockedIsMadeForItsWindow) {
  writeSettings();
  start();
  ExplorerHost host;
  host.Settings = &Options;
  host.MiscFolder = misc();
  ExplorerTabWiring wiring(*window, host);
  QWidget *undocked = window->UndockTab(QStringLiteral("explorer_tabsheet"));
  ASSERT_TRUE(undocked);
  EXPECT_EQ(undocked->findChildren<TExplorerform *>().size(), 1);
}

// At the first start's size and wider, the list's Type ("NFO document",
// "Zip archive") and Modified columns show their texts whole whenever the
// list has room for every column, and the names take what is left.
TEST_F(ProgramFixture, TheExplorerListsTypeAndModifiedShowWholeWhileThereIsRoom) {
  const QString folder = home.filePath(QStringLiteral("films"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const char *name : {"Mountain.Film.2026.nfo", "archive.zip", "notes.txt"}) {
    QFile file(folder + QLatin1Char('/') + QLatin1String(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
  }
  writeSettings();
  start();
  Options.DownloadDir = folder;
  ExplorerHost host = explorerHost(Options, misc());
  ExplorerTabWiring wiring(*window, host);
  TExplorerform *form = showExplorerTab(window->mainpagecontrol(),
                                        window->tabSheet(QStringLiteral("explorer_tabsheet")));
  ASSERT_TRUE(form);
  QTreeView *list = form->list();
  ASSERT_TRUE(spinUntil([&] { return list->model()->rowCount(list->rootIndex()) >= 3; }, 10000));

  const auto need = [list](int column) {
    const QAbstractItemView *view = list;
    return qMax(list->header()->sectionSizeHint(column), view->sizeHintForColumn(column));
  };
  for (const QSize size : {QSize(800, 600), QSize(1500, 900), QSize(2400, 1000)}) {
    window->resize(size);
    QTest::qWait(400); // the texts measured again after the resize
    EXPECT_TRUE(cutColumns(list).isEmpty()) << size.width() << "x" << size.height() << ":\n"
                                            << qPrintable(cutColumns(list).join('\n'));
    if (size.width() >= 1500) { // room for all: the check above did not pass idle
      for (const int column : {ExplorerFileModel::Type, ExplorerFileModel::Modified}) {
        EXPECT_GE(list->header()->sectionSize(column), need(column))
            << size.width() << ": column " << column;
      }
    }
  }
}

// The folder tree's one column is as wide as its longest shown name, and at
// least as wide as the pane: a name longer than the pane scrolls sideways
// instead of ending in "…", at every window size.
TEST_F(ProgramFixture, TheExplorerTreeShowsLongFolderNamesWholeBehindAScrollBar) {
  const QString folder =
      home.filePath(QStringLiteral("a.folder.with.a.name.much.longer.than.the.folder.pane.2026"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/short")));
  writeSettings();
  start();
  Options.DownloadDir = folder;
  ExplorerHost host = explorerHost(Options, misc());
  ExplorerTabWiring wiring(*window, host);
  TExplorerform *form = showExplorerTab(window->mainpagecontrol(),
                                        window->tabSheet(QStringLiteral("explorer_tabsheet")));
  ASSERT_TRUE(form);
  QTreeView *tree = form->tree();
  const QAbstractItemView *view = tree;
  ASSERT_TRUE(spinUntil([&] { return tree->currentIndex().isValid(); }, 10000));
  tree->expand(tree->currentIndex());
  ASSERT_TRUE(spinUntil([&] { return tree->model()->rowCount(tree->currentIndex()) == 1; }, 10000));

  for (const QSize size : {QSize(800, 600), QSize(1500, 900), QSize(2400, 1000)}) {
    window->resize(size);
    QTest::qWait(400); // the names measured again after the resize
    const int width = tree->header()->sectionSize(0);
    const int need = view->sizeHintForColumn(0);
    EXPECT_GE(width, need) << size.width() << ": the longest name cut";
    EXPECT_GE(width, tree->viewport()->width()) << size.width() << ": the column short of the pane";
    EXPECT_EQ(tree->horizontalScrollBar()->isVisible(), need > tree->viewport()->width())
        << size.width() << ": the scroll bar shows exactly when a name is wider than the pane";
  }
}
