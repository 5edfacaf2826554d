// The explorer tab in the running program's main window: made on the first
// visit of its tab, its docked layout kept through undocking, its folder kept
// through a re-dock, and only the folder written at an undocked exit.
#include "ProgramFixture.h"
#include "explorer/ui/ExplorerTabWiring.h"
#include "explorer/ui/TExplorerform.h"
#include "foundation/IniFile.h"
#include "foundation/Options.h"

#include <QHeaderView>
#include <QTabWidget>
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
  ExplorerHost host;
  host.Settings = &Options;
  host.MiscFolder = misc();
  host.OpenUrl = [](const QUrl &) { return true; };
  ExplorerTabWiring wiring(*window, host);
  const QString name = QStringLiteral("explorer_tabsheet");
  QWidget *sheet = window->tabSheet(name);
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->findChildren<TExplorerform *>().isEmpty()); // not before it is needed

  QTabWidget *pages = window->mainpagecontrol();
  pages->setTabVisible(pages->indexOf(sheet), true);
  pages->setCurrentWidget(sheet);
  ASSERT_EQ(sheet->findChildren<TExplorerform *>().size(), 1);
  TExplorerform *form = sheet->findChildren<TExplorerform *>().first();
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
