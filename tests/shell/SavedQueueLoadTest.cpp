// The saved queue's reading: a small queue is read at once, a large one only
// once started (on a thread of its own) or, never started, by the taking
// itself, as the close road does; either way every collection is there.
#include "shell/SavedQueueLoad.h"

#include "engine/QueueTestSupport.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueStore.h"

#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

class SavedQueueLoadTest : public ::testing::Test {
protected:
  // Saves a queue of `collections` collections of two files.
  std::unique_ptr<QueueStore::PendingLoad> savedQueue(int collections) {
    QueueModel saved;
    for (int c = 0; c < collections; ++c) {
      queuetest::addCollection(saved, QStringLiteral("saved %1").arg(c), 2, 5);
    }
    EXPECT_TRUE(QueueStore(saved).downloadtreeSave(folder.path(), true));
    return QueueStore(model).BeginLoad(folder.path());
  }
  // The collections the taken load gives the queue.
  int joined(SavedQueueLoad &load) {
    const std::unique_ptr<QueueStore::PendingLoad> taken = load.take();
    return QueueStore(model).JoinLoad(*taken, folder.path()).Collections;
  }

  QTemporaryDir folder;
  QueueModel model;
  std::atomic<int> reads{0};
  std::atomic<bool> readElsewhere{false};
};

TEST_F(SavedQueueLoadTest, ASmallQueueIsReadAtOnce) {
  SavedQueueLoad load(savedQueue(SavedQueueLoad::BackgroundFrom - 1), [this] { ++reads; });
  EXPECT_FALSE(load.background());
  EXPECT_EQ(joined(load), SavedQueueLoad::BackgroundFrom - 1);
  EXPECT_EQ(reads, 0);
}

TEST_F(SavedQueueLoadTest, ALargeQueueWaitsForItsStartAndIsReadOnItsThreadOnce) {
  const std::thread::id caller = std::this_thread::get_id();
  SavedQueueLoad load(savedQueue(SavedQueueLoad::BackgroundFrom), [&] {
    readElsewhere = std::this_thread::get_id() != caller;
    ++reads;
  });
  ASSERT_TRUE(load.background());
  QThread::msleep(100);
  EXPECT_EQ(reads, 0) << "read before its start";
  load.start();
  load.start();
  EXPECT_EQ(joined(load), SavedQueueLoad::BackgroundFrom);
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(readElsewhere);
}

TEST_F(SavedQueueLoadTest, ALargeQueueNeverStartedIsReadWhenTaken) {
  SavedQueueLoad load(savedQueue(SavedQueueLoad::BackgroundFrom), [this] { ++reads; });
  ASSERT_TRUE(load.background());
  EXPECT_EQ(joined(load), SavedQueueLoad::BackgroundFrom);
  load.start(); // after the taking: nothing left to read
  EXPECT_EQ(reads, 0);
}

} // namespace
