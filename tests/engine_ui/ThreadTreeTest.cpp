/*
 * Drives the list of connection workers with fake workers and checks the texts, roles and menu
 * actions it offers. ConnectionControl holds the workers and takes their row texts through
 * RefreshRow, and ThreadTree's Sync brings its rows model up to date, so the tests change the
 * control, call Sync and then read the model. RefreshRow and the model count rows from 0, while
 * the fake workers are looked up from 1. The language test also changes program-wide texts and has
 * to put them back.
 */
#include "engine/ui/ThreadTree.h"

#include "../engine/SchedulerFakes.h"
#include "BuildPaths.h"
#include "engine/ui/ThreadRowsModel.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Options.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QMenu>

#include <gtest/gtest.h>

class ThreadTreeTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Two groups of one server each, with 3 and 1 connections. Connected, that gives four rows: 0
    // to 2 for news.one and 3 for news.two, the only one with SSL.
    servers = {{fakeServer(QStringLiteral("news.one"), QStringLiteral("3"))},
               {fakeServer(QStringLiteral("news.two"), QStringLiteral("1"))}};
    servers[1][0].UseSSL = true;
  }
  FakeWorkerFactory factory;
  TMultiservers servers;
};

// Follows the rows from connecting to disconnecting. The model tester is fatal, so a wrong insert,
// change or remove signal during a Sync stops the test at once.
TEST_F(ThreadTreeTest, OneRowPerWorkerWithLiveTexts) {
  ConnectionControl control(factory, servers);
  ThreadTree tree(control);
  QAbstractItemModelTester tester(tree.rowsModel(),
                                  QAbstractItemModelTester::FailureReportingMode::Fatal);
  control.setConnected(true);
  tree.Sync();
  ThreadRowsModel *m = tree.rowsModel();
  ASSERT_EQ(m->rowCount(), 4);
  EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColNumber)).toString(), QStringLiteral("1"));
  EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColAction)).toString(), QStringLiteral("Idle"));
  EXPECT_EQ(m->data(m->index(3, ThreadRowsModel::ColServer)).toString(),
            QStringLiteral("news.two"));
  EXPECT_TRUE(m->data(m->index(3, 0), ThreadRowsModel::SslRole).toBool());
  EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColStatus)).toString(), QString()); // "-1"

  // Counts signals, not cells: the refresh below changes the action, description and speed of row
  // 1, yet one dataChanged is expected for all of it.
  int changed = 0;
  QObject::connect(m, &QAbstractItemModel::dataChanged, [&] { ++changed; });
  control.RefreshRow(1, QStringLiteral("Downloading"), QStringLiteral("file.rar"),
                     QStringLiteral("512"), QStringLiteral("-1"));
  tree.Sync();
  EXPECT_EQ(changed, 1); // only the row that changed
  EXPECT_EQ(m->data(m->index(1, ThreadRowsModel::ColStatus)).toString(),
            QStringLiteral("512 KB/s"));
  EXPECT_EQ(m->data(m->index(1, ThreadRowsModel::ColDescription)).toString(),
            QStringLiteral("file.rar"));
  // The same texts with percent 40 in place of -1. The status goes from "512 KB/s" to empty,
  // because a row with a percentage shows its progress there instead of a speed text.
  control.RefreshRow(1, QStringLiteral("Downloading"), QStringLiteral("file.rar"),
                     QStringLiteral("512"), QStringLiteral("40"));
  tree.Sync();
  EXPECT_EQ(m->data(m->index(1, ThreadRowsModel::ColStatus)).toString(), QString()); // a bar

  control.setConnected(false);
  tree.Sync();
  EXPECT_EQ(m->rowCount(), 0);
}

// Each case sends the speed 65.1, so the differences come from the action, description and percent
// alone. Connected and idle rows must show 0.0 instead of the figure they were sent.
TEST_F(ThreadTreeTest, RowsWithoutATaskShowNoSpeed) {
  ConnectionControl control(factory, servers);
  ThreadTree tree(control);
  control.setConnected(true);
  struct Case {
    const char *action;
    const char *description;
    const char *percent;
    QString status; // the Status column
    QString speed;  // what a progress bar would show
  };
  // Percent decides whether the Status column has text, and the task decides the speed. The
  // download at 40 has an empty status but still reports 65.1 through SpeedRole; the search at -1
  // shows "65.1 KB/s" in the column itself.
  const Case cases[] = {
      {"Connected", " ", "-1", "0.0 KB/s", "0.0"},
      {"Idle", "", "-1", "0.0 KB/s", "0.0"},
      {"Connected & Authenticated", " ", "-1", "0.0 KB/s", "0.0"},
      {"Downloading Article [1/7]", "file.rar", "40", "", "65.1"},
      {"XPAT searching alt.test", "3 msgs found", "-1", "65.1 KB/s", "65.1"},
  };
  ThreadRowsModel *m = tree.rowsModel();
  for (const Case &c : cases) {
    control.RefreshRow(0, QString::fromLatin1(c.action), QString::fromLatin1(c.description),
                       QStringLiteral("65.1"), QString::fromLatin1(c.percent));
    tree.Sync();
    EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColStatus)).toString(), c.status) << c.action;
    EXPECT_EQ(m->data(m->index(0, 0), ThreadRowsModel::SpeedRole).toString(), c.speed) << c.action;
  }
}

TEST_F(ThreadTreeTest, MenusEnableDisableAndAddWorkers) {
  ConnectionControl control(factory, servers);
  ThreadTree tree(control);
  // The popup handler sets which actions are enabled from the present state, so it is called again
  // after each change of connection or selection before the actions are read.
  tree.THR_popupPopup();
  EXPECT_FALSE(tree.action(QStringLiteral("THR_addthreadmenuitem"))->isEnabled()); // not connected
  EXPECT_FALSE(tree.action(QStringLiteral("THR_disablethreadmenuitem"))->isEnabled());

  control.setConnected(true);
  tree.Sync();
  tree.THR_popupPopup();
  EXPECT_TRUE(tree.action(QStringLiteral("THR_addthreadmenuitem"))->isEnabled());

  // Rows 0 and 2 are picked with a gap between them, so that an action reaching the whole range
  // instead of the selection would show up on worker 2. Select without Clear keeps the first row
  // when the second is added.
  tree.selectionModel()->select(tree.rowsModel()->index(0, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  tree.selectionModel()->select(tree.rowsModel()->index(2, 0),
                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
  tree.THR_popupPopup();
  // A disabled QAction ignores trigger, so the test stops here rather than fail later on workers
  // that were never touched.
  ASSERT_TRUE(tree.action(QStringLiteral("THR_disablethreadmenuitem"))->isEnabled());
  tree.action(QStringLiteral("THR_disablethreadmenuitem"))->trigger();
  // Rows 0 and 2 are workers 1 and 3; worker 2 was not selected and stays enabled.
  EXPECT_TRUE(fake(control, 1)->disabled);
  EXPECT_FALSE(fake(control, 2)->disabled);
  EXPECT_TRUE(fake(control, 3)->disabled);
  EXPECT_TRUE(tree.rowsModel()
                  ->data(tree.rowsModel()->index(0, 0), ThreadRowsModel::DisabledRole)
                  .toBool());
  // The selection is still in place, so the same rows are enabled again without another popup.
  tree.action(QStringLiteral("THR_enablethreadmenuitem"))->trigger();
  EXPECT_FALSE(fake(control, 1)->disabled);

  QAction *addTwo = tree.action(QStringLiteral("THR_addthread_2"));
  ASSERT_NE(addTwo, nullptr);
  EXPECT_EQ(addTwo->text(), QStringLiteral("news.two"));
  addTwo->trigger();
  // Four rows plus the new worker, with no Sync by the test; the factory's last entry shows which
  // server the worker was made for.
  EXPECT_EQ(tree.rowsModel()->rowCount(), 5);
  EXPECT_EQ(factory.servers.last(), QStringLiteral("news.two"));
  control.setConnected(false);
}

// The workers' English row texts take the words of the loaded language; the
// numbers and names in them stay, a server's own answer is shown as it came.
TEST_F(ThreadTreeTest, RowTextsInTheLoadedLanguage) {
  ConnectionControl control(factory, servers);
  ThreadTree tree(control);
  control.setConnected(true);
  TLanguageManager german;
  // The program folder lies three levels above the test data; cleanPath folds the ".." parts away.
  german.setProgramFolder(QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  german.LoadLanguage(QStringLiteral("de"));
  // Stops before the program-wide texts are replaced, so a language that failed to load leaves
  // nothing to reset.
  ASSERT_EQ(german.LanguageCode, QStringLiteral("de")) << qPrintable(german.ErrorText);
  LoadLangConsts(german);
  struct Case {
    const char *action;
    const char *description;
    const char *shownAction;
    const char *shownDescription;
  };
  // Counts, group names and file names pass through while the words around them change: "1200
  // groups" becomes "1200 Gruppen". The last case begins with a server's reply code and keeps its
  // English text.
  const Case cases[] = {
      {"Idle", " ", "Bereit", " "},
      {"Connected & Authenticated", " ", "Verbunden und angemeldet", " "},
      {"Could not connect (retry in 31 sec)", " ", "Keine Verbindung (neuer Versuch in 31 s)", " "},
      {"Downloading Article [3/782]", "Holiday.part01.rar", "Lade Artikel [3/782]",
       "Holiday.part01.rar"},
      {"Finished fetching group list", "1200 groups", "Gruppenliste geladen", "1200 Gruppen"},
      {"XPAT searching alt.binaries.x", "7 msgs found", "XPAT-Suche in alt.binaries.x",
       "7 Nachrichten gefunden"},
      {"430 No such article [3/782]", "Holiday.part01.rar", "430 No such article [3/782]",
       "Holiday.part01.rar"},
  };
  ThreadRowsModel *m = tree.rowsModel();
  for (const Case &c : cases) {
    control.RefreshRow(0, QString::fromUtf8(c.action), QString::fromUtf8(c.description),
                       QStringLiteral("0"), QStringLiteral("-1"));
    tree.Sync();
    EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColAction)).toString(),
              QString::fromUtf8(c.shownAction));
    EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColDescription)).toString(),
              QString::fromUtf8(c.shownDescription));
  }
  // The texts are shared by the whole program, so later tests would see German without this. The
  // loop uses EXPECT, which doesn't return on failure, so the reset is still reached.
  ResetLangConsts();
  // Row 0 still holds the last case, whose text is the same in both languages.
  EXPECT_EQ(m->data(m->index(0, ThreadRowsModel::ColAction)).toString(),
            QStringLiteral("430 No such article [3/782]"));
  control.setConnected(false);
}
