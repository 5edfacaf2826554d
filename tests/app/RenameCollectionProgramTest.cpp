// Renaming a collection in the running program after its data files are
// done, while its PAR2 volumes still wait paused in the queue: a volume
// resumed afterwards lands beside the data files, so the set's check still
// finds every file in one folder and no second set appears.
#include "CheckedSampleProgram.h"
#include "engine/ui/DownTree.h"
#include "engine/ui/DownloadQueueView.h"

#include <QAction>
#include <QFileInfo>

namespace {

using RenameCollectionProgram = CheckedSampleProgram;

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

  // Renamed in place, as the list's editor stores it.
  ASSERT_TRUE(
      queue.setData(queue.indexForNode(collection), QStringLiteral("Demo Renamed"), Qt::EditRole));
  EXPECT_EQ(collection->Name, "Demo Renamed");

  QueueTreeNode *volume = collection->child(0);
  window->queueView()->tree()->selectNodes({volume});
  window->queueView()->action(QStringLiteral("DQ_unpausemenuitem"))->trigger();
  const auto volumeDone = [&] {
    QStringList volumes;
    QDirIterator it(downloads(), {"*.vol*.par2"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      volumes << it.next();
    }
    return volumes.size() == 1 && sets.SetRowCount() >= 1 && sets.SetRowAt(0)->Finished &&
           sets.SetRowAt(0)->Children.size() > size_t(sets.SetRowAt(0)->FileRows);
  };
  ASSERT_TRUE(spinUntil(volumeDone, 30000)) << qPrintable(todaysLog());
  QTest::qWait(1500); // a second set would show now

  QDirIterator it(downloads(), {"*.vol*.par2"}, QDir::Files, QDirIterator::Subdirectories);
  ASSERT_TRUE(it.hasNext());
  EXPECT_EQ(QFileInfo(it.next()).absolutePath(), dataFolder);
  EXPECT_FALSE(QFileInfo::exists(downloads() + "/Demo Renamed"));
  EXPECT_EQ(sets.SetRowCount(), 1);
  EXPECT_EQ(sets.SetRowAt(0)->Status, 2) << qPrintable(todaysLog());
  const QString log = todaysLog();
  EXPECT_FALSE(log.contains("cannot be repaired")) << qPrintable(log);
  EXPECT_TRUE(log.contains("keeps its download folder")) << qPrintable(log);
  runtime->terminate();
}

} // namespace
