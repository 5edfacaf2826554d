// The same NZB added a second time, in the running program: its collection
// is already queued, so the second import merges into it and adds none of
// the files it holds, and the log says how many it left out. Twice on the
// real program's command line, the posting is fetched once from the
// loopback news server; handed over by a second start, the queue and its
// size panel stay those of one copy.
#include "../engine/QueueTestSupport.h"
#include "ProgramFiles.h"
#include "ProgramFixture.h"
#include "ProgramRuns.h"
#include "engine/queue/QueueModel.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"
#include "shell/ui/MainStatusBar.h"
#include "shell/ui/StatusPanel.h"
#include "support/SamplePosting.h"

#include <QAction>

namespace {

using SameNzbTwiceRuns = ProgramRuns;

TEST_F(SameNzbTwiceRuns, TwiceOnTheCommandLineIsFetchedOnce) {
  const QList<testsupport::Par2PostedFile> posting = corpus.posting(testsupport::Par2Damage::None);
  const QString nzb = folder.filePath("Twice.nzb");
  QString error;
  ASSERT_TRUE(testsupport::WritePar2Posting(posting, folder.filePath("Twice-spool"), nzb,
                                            SamplePosting::Group, &error))
      << qPrintable(error);
  const Run run = addRun(folder.filePath("Twice-spool"));
  ASSERT_TRUE(run.home.writeServers(run.port, {2}).isEmpty());
  ASSERT_TRUE(run.home.writeSettings().isEmpty());
  ASSERT_TRUE(run.home.start({"/connect", nzb, nzb, "/quitwhendone"}));
  ASSERT_TRUE(WaitForPrograms(runs, 120000)) << "the run did not end";

  const QString log = run.home.log();
  EXPECT_EQ(run.home.process().exitCode(), 0) << qPrintable(log);
  const QString files = QString::number(posting.size());
  EXPECT_TRUE(log.contains("Twice.nzb imported - " + files + " files")) << qPrintable(log);
  EXPECT_TRUE(log.contains("Twice.nzb imported - 0 files/" + files + " dupes")) << qPrintable(log);
  QStringList expected;
  for (const testsupport::Par2PostedFile &file : posting) {
    if (!file.recoveryVolume) {
      expected << file.name;
    }
  }
  expected.sort();
  EXPECT_EQ(filesBelow(run.home.downloads()), expected) << qPrintable(log);
  for (const QString &name : corpus.dataNames()) {
    QFile file(findFile(run.home.downloads(), name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
    EXPECT_TRUE(file.readAll() == corpus.original(name)) << qPrintable(name);
  }
}

using SameNzbTwiceProgram = ProgramFixture;

// Two files of one article each: 3 MB and 1 MB, so that the queue panel
// tells the whole queue from what is left after a deletion.
QByteArray twoFileNzb() {
  QByteArray nzb = "<nzb>";
  const std::pair<const char *, const char *> files[] = {{"holiday.part1.rar", "3000000"},
                                                         {"holiday.par2", "1000000"}};
  for (const auto &[name, bytes] : files) {
    nzb += QByteArray("<file poster=\"p\" date=\"1700000000\" subject=\"") + name +
           " (1/1)\"><groups><group>a.b</group></groups><segments><segment bytes=\"" + bytes +
           "\" number=\"1\">" + name + "@h</segment></segments></file>";
  }
  return nzb + "</nzb>";
}

TEST_F(SameNzbTwiceProgram, HandedOverAgainAddsNoFileAndThePanelFollowsTheQueue) {
  writeServers(1, {1});
  writeSettings();
  start();
  const QString nzb = home.filePath("holiday.nzb");
  {
    QFile file(nzb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(twoFileNzb());
  }
  QueueModel &queue = runtime->engine().queue();
  StatusPanel *panel = window->mainStatusBar()->panel(QStringLiteral("msb_queue"));
  ASSERT_NE(panel, nullptr);
  const QString emptyText = panel->text();
  runtime->queueCommandLine({"zendrik", nzb});
  ASSERT_TRUE(spinUntil([&] { return queue.collectionCount() == 1; }, 10000));
  ASSERT_EQ(queue.collection(0)->childCount(), 2);
  const qint64 once = queue.QueueRemainingBytes;
  ASSERT_GT(once, 0);
  // The main timer's next tick writes the queue's size.
  ASSERT_TRUE(spinUntil([&] { return panel->text() != emptyText; }, 10000))
      << qPrintable(emptyText);
  const QString onceText = panel->text();
  ASSERT_FALSE(onceText.isEmpty());

  // A second start hands the same file over again.
  runtime->queueCommandLine({"zendrik", nzb});
  const auto logLines = [&] {
    QStringList lines;
    for (int row = 0; row < log.rowCount(); ++row) {
      lines << log.text(row);
    }
    return lines.join('\n');
  };
  ASSERT_TRUE(spinUntil([&] { return logLines().contains("dupes"); }, 10000))
      << qPrintable(logLines());
  EXPECT_TRUE(logLines().contains("holiday.nzb imported - 0 files/2 dupes"))
      << qPrintable(logLines());
  ASSERT_EQ(queue.collectionCount(), 1);
  EXPECT_EQ(queue.collection(0)->childCount(), 2);
  EXPECT_EQ(queue.QueueRemainingBytes, once);
  QTest::qWait(1200);
  EXPECT_EQ(panel->text(), onceText);

  // A file deleted: the panel shows the smaller queue within a second, and
  // keeps showing it.
  Options.Delete = false; // no question
  DownTree *tree = window->queueView()->tree();
  tree->selectNodes({queue.collection(0)->child(0)});
  window->queueView()->action(QStringLiteral("DQ_deletemenuitem"))->trigger();
  ASSERT_LT(queue.QueueRemainingBytes, once);
  EXPECT_TRUE(spinUntil([&] { return panel->text() != onceText; }, 2200));
  const QString smallerText = panel->text();
  QTest::qWait(1200);
  EXPECT_EQ(panel->text(), smallerText);
  runtime->terminate();
}

} // namespace
