#include "engine/queue/QueueSaver.h"

#include "QueueTestSupport.h"
#include "engine/queue/QueueFile.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace queuetest;

namespace {

// What a restart would find in the folder: collection names in queue order.
QStringList reload(const QString &folder) {
  QueueModel back;
  QueueStore store(back);
  store.downloadtreeLoad(folder, QStringLiteral("/tmp/parts"));
  QStringList names;
  for (int i = 0; i < back.collectionCount(); ++i) {
    names << back.collection(i)->Name;
  }
  return names;
}

class QueueSaverTest : public ::testing::Test {
protected:
  QString folder() const { return dir.filePath(QStringLiteral("queue")); }

  QTemporaryDir dir;
  QueueModel model;
  QueueStore store{model};
  QueueSaver saver{store};
};

} // namespace

TEST_F(QueueSaverTest, ChangesReachTheDiskWithinSecondsWithoutAnExplicitSave) {
  saver.start(folder());
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 2, 3);
  a->Dirty = true; // as the import leaves it
  QElapsedTimer took;
  took.start();
  ASSERT_TRUE(spinUntil([&] { return reload(folder()) == QStringList{"a"}; }, 3000));
  EXPECT_LT(took.elapsed(), testWaitMs(2000));
  EXPECT_FALSE(a->Dirty);

  // A part done: saved again, after the gap between saves.
  model.SetPartState(a->child(0), 0, PartDone);
  a->Dirty = true;
  ASSERT_TRUE(spinUntil([&] { return saver.savesDone() == 2 && !saver.saving(); }, 3000));
  QueueModel back;
  QueueStore(back).downloadtreeLoad(folder(), {});
  ASSERT_EQ(back.collectionCount(), 1);
  EXPECT_EQ(back.collection(0)->child(0)->PartStates, QByteArray("311"));

  // Nothing changed: no more saves.
  spinFor(1500);
  EXPECT_EQ(saver.savesDone(), 2);
}

TEST_F(QueueSaverTest, ChangesDuringASaveGoIntoTheNextOneNeverTwoAtOnce) {
  saver.start(folder());
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 1, 2);
  a->Dirty = true;
  saver.check();
  EXPECT_TRUE(saver.saving());
  // Changed while the save runs: its snapshot was taken already.
  addCollection(model, QStringLiteral("b"), 1, 2)->Dirty = true;
  model.SetPartState(a->child(0), 1, PartDone);
  a->Dirty = true;
  saver.requestSave();
  saver.check(); // the running save is not joined by a second one
  saver.waitForIdle();
  EXPECT_EQ(saver.savesDone(), 1);
  EXPECT_EQ(reload(folder()), QStringList{"a"});
  EXPECT_TRUE(a->Dirty);

  saver.check(); // requested: no gap
  saver.waitForIdle();
  EXPECT_EQ(saver.savesDone(), 2);
  EXPECT_EQ(reload(folder()), QStringList({"a", "b"}));
  EXPECT_FALSE(a->Dirty);
}

TEST_F(QueueSaverTest, AQueueThatOnlyLostOrMovedCollectionsIsSavedToo) {
  addCollection(model, QStringLiteral("a"), 1, 1);
  QueueTreeNode *b = addCollection(model, QStringLiteral("b"), 1, 1);
  ASSERT_TRUE(store.downloadtreeSave(folder(), true));
  EXPECT_FALSE(store.SaveDue());
  saver.start(folder());

  model.MoveToTop({b});
  EXPECT_TRUE(store.SaveDue());
  saver.check();
  saver.waitForIdle();
  EXPECT_EQ(reload(folder()), QStringList({"b", "a"}));

  model.DeleteCollection(b); // the last file of a collection decoded does the same
  saver.requestSave();
  saver.check();
  saver.waitForIdle();
  EXPECT_EQ(reload(folder()), QStringList{"a"});
}

TEST_F(QueueSaverTest, AFailedSaveKeepsTheChangesAndIsTriedAgain) {
  // The queue folder cannot be made: a file stands in its place.
  QFile blocker(folder());
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  saver.start(folder());
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 1, 1);
  a->Dirty = true;
  saver.check();
  saver.waitForIdle();
  EXPECT_TRUE(saver.lastSaveFailed());
  EXPECT_TRUE(a->Dirty);
  EXPECT_TRUE(store.SaveDue());
  saver.check(); // within the retry delay: nothing
  EXPECT_FALSE(saver.saving());
  EXPECT_EQ(saver.savesDone(), 1);

  ASSERT_TRUE(QFile::remove(folder())); // room again
  saver.requestSave();
  saver.check();
  saver.waitForIdle();
  EXPECT_FALSE(saver.lastSaveFailed());
  EXPECT_EQ(reload(folder()), QStringList{"a"});
}

TEST_F(QueueSaverTest, TheShutdownSaveWaitsForARunningSaveAndKeepsThePendingFullSave) {
  QueueTreeNode *a = addCollection(model, QStringLiteral("a"), 3, 200);
  addCollection(model, QStringLiteral("b"), 1, 1);
  ASSERT_TRUE(store.downloadtreeSave(folder(), true));
  model.FullSavePending = true; // as after loading an older index
  saver.start(folder());
  a->Dirty = true;
  saver.check();
  saver.stop(); // waits, and takes the result in
  EXPECT_FALSE(saver.saving());
  EXPECT_FALSE(model.FullSavePending); // that save was a full one
  EXPECT_FALSE(a->Dirty);

  model.FullSavePending = true;
  model.collection(1)->Name = QStringLiteral("renamed without a mark");
  ASSERT_TRUE(store.SaveQueue(folder())); // every collection rewritten
  EXPECT_FALSE(model.FullSavePending);
  EXPECT_EQ(reload(folder()), QStringList({"a", "renamed without a mark"}));
}

TEST_F(QueueSaverTest, PartFilesGiveWayOnlyAfterASaveThatSucceeded) {
  const QString parts = dir.filePath(QStringLiteral("parts"));
  QDir().mkpath(parts);
  const QString part = parts + QStringLiteral("/part.1");
  QFile(part).open(QIODevice::WriteOnly);
  QFile blocker(folder()); // the queue cannot be saved yet
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  saver.start(folder());
  addCollection(model, QStringLiteral("a"), 1, 1)->Dirty = true;
  saver.removeAfterNextSave({part}, parts);
  saver.check();
  saver.waitForIdle();
  ASSERT_TRUE(saver.lastSaveFailed());
  EXPECT_TRUE(QFile::exists(part));

  ASSERT_TRUE(QFile::remove(folder()));
  saver.requestSave();
  saver.check();
  saver.waitForIdle();
  EXPECT_FALSE(saver.lastSaveFailed());
  EXPECT_FALSE(QFile::exists(part));
  EXPECT_FALSE(QFileInfo::exists(parts));
}

// The held parts of many files go together (their folders on several
// threads): every part file and every emptied folder, none left behind.
TEST_F(QueueSaverTest, EveryHeldPartGoesWhateverTheNumberOfFolders) {
  for (int files : {1, 2, 9}) {
    SCOPED_TRACE(files);
    QStringList folders;
    for (int f = 0; f < files; ++f) {
      const QString parts = dir.filePath(QStringLiteral("held%1-%2").arg(files).arg(f));
      QDir().mkpath(parts);
      QStringList list;
      for (int p = 1; p <= 3; ++p) {
        list << parts + QStringLiteral("/part.%1").arg(p);
        QFile(list.back()).open(QIODevice::WriteOnly);
      }
      saver.removeAfterNextSave(list, parts);
      folders << parts;
    }
    saver.removeHeldFiles();
    for (const QString &parts : folders) {
      EXPECT_FALSE(QFileInfo::exists(parts)) << qPrintable(parts);
    }
  }
}
