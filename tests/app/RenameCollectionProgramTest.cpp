// Renaming a collection in the running program whose download folder holds
// its files already: the folder moves to the new name once nothing works in
// it, and every file of the collection ends in that one folder. Renamed
// while its PAR2 volumes still wait paused in the queue, a volume resumed
// afterwards lands beside the data files in the moved folder and the set's
// check still finds them all; renamed while par2 repairs the set, the move
// waits for the repair, which succeeds, and the repaired files move too.
#include "CheckedSampleProgram.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"

#include <QAction>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

using RenameCollectionProgram = CheckedSampleProgram;

QStringList filesUnder(const QString &folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    files << it.next();
  }
  return files;
}

TEST_F(RenameCollectionProgram, VolumeResumedAfterARenameJoinsTheDataFiles) {
  fetchAndCheck();
  if (IsSkipped() || HasFatalFailure()) {
    return;
  }
  QueueModel &queue = runtime->engine().queue();
  TPar2RowModel &sets = runtime->par2Rows();
  QueueTreeNode *collection = queue.collection(0);
  ASSERT_GT(collection->childCount(), 0); // the paused volumes
  const QString dataFolder = QFileInfo(collection->DownloadDir).absoluteFilePath();
  ASSERT_TRUE(QFileInfo(dataFolder + "/zendrik-demo.part1.bin").isFile()) << qPrintable(dataFolder);
  const qsizetype dataFiles = filesUnder(dataFolder).size();

  // Renamed in place, as the list's editor stores it.
  ASSERT_TRUE(
      queue.setData(queue.indexForNode(collection), QStringLiteral("Demo Renamed"), Qt::EditRole));
  EXPECT_EQ(collection->Name, "Demo Renamed");
  const QString renamed = downloads() + "/Demo Renamed";
  ASSERT_TRUE(spinUntil([&] { return collection->DownloadDir == renamed + "/"; }, 10000))
      << qPrintable(collection->DownloadDir) << "\n"
      << qPrintable(todaysLog());
  EXPECT_EQ(filesUnder(renamed).size(), dataFiles);
  EXPECT_FALSE(QFileInfo::exists(dataFolder));

  QueueTreeNode *volume = collection->child(0);
  window->queueView()->tree()->selectNodes({volume});
  window->queueView()->action(QStringLiteral("DQ_unpausemenuitem"))->trigger();
  const auto volumeDone = [&] {
    return filesUnder(downloads()).filter(".vol").size() == 1 && sets.SetRowCount() >= 1 &&
           sets.SetRowAt(0)->Finished &&
           sets.SetRowAt(0)->Children.size() > size_t(sets.SetRowAt(0)->FileRows);
  };
  ASSERT_TRUE(spinUntil(volumeDone, 30000)) << qPrintable(todaysLog());
  QTest::qWait(1500); // a second set would show now

  const QStringList volumes = filesUnder(downloads()).filter(".vol");
  ASSERT_EQ(volumes.size(), 1);
  EXPECT_EQ(QFileInfo(volumes.first()).absolutePath(), renamed);
  EXPECT_EQ(filesUnder(downloads()), filesUnder(renamed)) << "every file in the one folder";
  EXPECT_EQ(sets.SetRowCount(), 1);
  EXPECT_EQ(sets.SetRowAt(0)->Status, 2) << qPrintable(todaysLog());
  const QString log = todaysLog();
  EXPECT_FALSE(log.contains("cannot be repaired")) << qPrintable(log);
  EXPECT_TRUE(log.contains("moved to " + renamed)) << qPrintable(log);
  runtime->terminate();
}

// The posting with one article of a data file missing on the server, and a
// par2 that takes its time over a repair.
class RenameDuringRepairProgram : public ProgramFixture {};

TEST_F(RenameDuringRepairProgram, MoveWaitsForTheRepairAndTakesTheRepairedFiles) {
  // More volumes than the repair needs: the rest stay paused in the queue,
  // so the collection is there to be renamed while par2 works.
  TSampleLayout layout;
  layout.Par2Options = {QStringLiteral("-r30"), QStringLiteral("-n5"), QStringLiteral("-s65536")};
  SamplePosting posting(home.filePath("posting"), layout);
  QString error;
  ASSERT_TRUE(posting.build(&error)) << qPrintable(error);
  const QString par2 = QStandardPaths::findExecutable(QStringLiteral("par2"));
  if (!posting.hasPar2() || par2.isEmpty()) {
    GTEST_SKIP() << "par2 is not installed";
  }
  const QString slowPar2 = home.filePath("slow-par2");
  QFile script(slowPar2);
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // It notes the start of a repair beside itself.
  script.write(
      "#!/bin/sh\ncase \"$1\" in r|repair) touch \"$0.repairing\"; sleep 4;; esac\nexec '" +
      par2.toUtf8() + "' \"$@\"\n");
  script.close();
  script.setPermissions(script.permissions() | QFile::ExeOwner);

  NewsServerProcess server;
  server.addSpool(posting.spoolFolder());
  for (const auto &p : posting.postings()) {
    server.addPosting(p, SamplePosting::Group);
  }
  server.addFault(QStringLiteral("missing id=") +
                  QString::fromStdString(posting.postings().at(1).messageId(2)));
  ASSERT_TRUE(server.start()) << qPrintable(server.errorString());
  writeServers(server.port(), {4});
  writeSettings("[UIMisc]\r\nCleanupQueue=0\r\nCleanupPar2=0\r\n[PAR2]\r\nPAR2cmdpath=" +
                slowPar2.toUtf8() + "\r\n");
  start();
  runtime->processcmdlineparametars({"zendrik", posting.nzbPath(), "/connect"});
  QueueModel &queue = runtime->engine().queue();
  TPar2RowModel &sets = runtime->par2Rows();
  const auto repairing = [&] { return QFileInfo::exists(slowPar2 + ".repairing"); };
  ASSERT_TRUE(spinUntil(repairing, 60000)) << qPrintable(todaysLog());
  ASSERT_EQ(queue.collectionCount(), 1);
  ASSERT_GE(sets.SetRowCount(), 1);
  QueueTreeNode *collection = queue.collection(0);
  const QString dataFolder = QFileInfo(collection->DownloadDir).absoluteFilePath();

  ASSERT_TRUE(
      queue.setData(queue.indexForNode(collection), QStringLiteral("Demo Renamed"), Qt::EditRole));
  QTest::qWait(1000);
  EXPECT_TRUE(QFileInfo(dataFolder).isDir()) << "no move while par2 works in the folder";

  const QString renamed = downloads() + "/Demo Renamed";
  const auto settled = [&] {
    return sets.SetRowAt(0)->Finished && collection->DownloadDir == renamed + "/";
  };
  ASSERT_TRUE(spinUntil(settled, 60000)) << qPrintable(collection->DownloadDir) << "\n"
                                         << qPrintable(todaysLog());
  EXPECT_EQ(sets.SetRowCount(), 1);
  EXPECT_EQ(sets.SetRowAt(0)->Status, 2) << qPrintable(todaysLog());
  EXPECT_FALSE(QFileInfo::exists(dataFolder));
  EXPECT_EQ(filesUnder(downloads()), filesUnder(renamed)) << "every file in the one folder";
  for (const TSampleFile &file : posting.files()) {
    if (!file.recoveryVolume && !file.name.endsWith(".par2")) {
      EXPECT_EQ(QFileInfo(renamed + "/" + file.name).size(), file.size) << qPrintable(file.name);
    }
  }
  EXPECT_FALSE(todaysLog().contains("cannot be repaired")) << qPrintable(todaysLog());
  runtime->terminate();
}

} // namespace
