// The check after each file whether a collection can still be repaired, as
// the post-processing thread runs it with the queue and the refund steps the
// program wires in: a set made by par2 whose b.bin arrives as garbage (6 of
// its 19 blocks missing), and the set's three volumes (1, 2 and 4 blocks)
// paused in the queue.
#include "Par2Fixture.h"
#include "Par2ThreadFolders.h"
#include "RecordingRefunds.h"
#include "engine/QueueTestSupport.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "postprocess/RefundRequests.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace par2fixture;

namespace {

const QString NeededVolume = QStringLiteral("set.vol3+4.par2");

// The queue and refund services the program hands the steps.
TPostProcessSteps::Services queueServices(QueueModel &queue, RefundRequests &refunds) {
  TPostProcessSteps::Services services;
  services.Queue = &queue;
  services.Refunds = &refunds;
  return services;
}

class UnrecoverableCheck : public Par2ThreadFolders {
protected:
  void SetUp() override {
    Par2ThreadFolders::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(writeFileBytes(later + QStringLiteral("a.bin"), randomBytes(200000, 31)));
    ASSERT_TRUE(writeFileBytes(later + QStringLiteral("b.bin"), randomBytes(90001, 32)));
    ASSERT_TRUE(par2Create(later, QStringLiteral("set.par2"),
                           {QStringLiteral("a.bin"), QStringLiteral("b.bin")}, 16384, 7, 3));
    volumeNames = QDir(later).entryList({QStringLiteral("set.vol*.par2")}, QDir::Files);
    ASSERT_EQ(volumeNames, QStringList({QStringLiteral("set.vol0+1.par2"),
                                        QStringLiteral("set.vol1+2.par2"), NeededVolume}));
    collection = queuetest::addCollection(queue, QStringLiteral("Movie"), 1, 4);
    for (const QString &name : volumeNames) {
      queue.PauseFile(queue.AppendFile(collection, queuetest::makeFile(name, 2)));
    }
    TPar2thread::Context ctx;
    ctx.Rows = &rows;
    ctx.DataDir = dir.path() + QStringLiteral("/data/");
    ctx.Settings = [this] { return ReadPar2Settings(options); };
    ctx.Steps = &steps;
    thread = std::make_unique<TPar2thread>(ctx, queues);
    thread->ReadSettings();
    run({arrive(QStringLiteral("set.par2"))});
    run({arrive(QStringLiteral("a.bin"))});
  }
  void TearDown() override { LogQueue.clear(); }

  // The job the decoder queues for a file of the collection (never its last:
  // the end-of-collection verdict is not what this checks).
  TPar2Job job(const QString &name, const QByteArray &bytes, const QString &id) {
    TPar2Job j;
    j.FilePath = folder + name;
    j.FileMD5 = Par2DigestFrom(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    j.CollectionId = id;
    j.CollectionName = QStringLiteral("Movie");
    j.NoPar2Index = true;
    j.RefundEligible = true;
    j.ReceivedBytes = 123456;
    return j;
  }
  TPar2Job arrive(const QString &name, const QString &id = {}) {
    const QByteArray bytes = fileBytes(later + name);
    QFile::remove(later + name);
    writeFileBytes(folder + name, bytes);
    return job(name, bytes, id.isEmpty() ? collection->Id : id);
  }
  TPar2Job garbageB() {
    const QByteArray bytes = randomBytes(90001, 99);
    writeFileBytes(folder + QStringLiteral("b.bin"), bytes);
    return job(QStringLiteral("b.bin"), bytes, collection->Id);
  }
  // The jobs wait in the thread's list in this order, as the decoder queued
  // them, and are then taken one after the other.
  void run(const QList<TPar2Job> &jobs) {
    for (const TPar2Job &j : jobs) {
      queues.Par2Jobs.push(j);
    }
    while (thread->RunPass()) {
    }
  }
  QueueTreeNode *file(const QString &name) const {
    for (int i = 0; collection && i < collection->childCount(); ++i) {
      if (collection->child(i)->Name == name) {
        return collection->child(i);
      }
    }
    return nullptr;
  }
  bool paused() const { return collection && collection->State == CollectionPaused; }

  QStringList volumeNames;
  QueueModel queue;
  QueueTreeNode *collection = nullptr;
  RecordingRefunds service;
  RefundRequests refunds{&service};
  TPostProcessSteps steps{queueServices(queue, refunds)};
  TOptions options;
  TPar2RowModel rows;
  Par2Queues queues;
  std::unique_ptr<TPar2thread> thread;
};

TEST_F(UnrecoverableCheck, UnrecoverableCollectionIsPausedAndRefundedOnce) {
  queue.RemoveNode(file(NeededVolume)); // 3 blocks queued for 6 missing
  run({garbageB()});
  EXPECT_TRUE(paused());
  EXPECT_FALSE(collection->RefundEligible);
  EXPECT_EQ(service.requests, QStringList{QStringLiteral("123456")});
  // A job queued before the pause still carries the flag: no second request.
  run({garbageB()});
  EXPECT_TRUE(paused());
  EXPECT_EQ(service.requests, QStringList{QStringLiteral("123456")});
}

TEST_F(UnrecoverableCheck, NotEligibleCollectionIsPausedWithoutARequest) {
  queue.RemoveNode(file(NeededVolume));
  TPar2Job b = garbageB();
  b.RefundEligible = false; // a password was found
  run({b});
  EXPECT_TRUE(paused());
  EXPECT_TRUE(service.requests.isEmpty());
}

TEST_F(UnrecoverableCheck, WithPauseCollOnUnrecoverableOffNothingIsPaused) {
  options.PauseCollonUnrecoverable = false;
  thread->ReadSettings();
  queue.RemoveNode(file(NeededVolume));
  run({garbageB()});
  EXPECT_FALSE(paused());
  EXPECT_TRUE(service.requests.isEmpty());
}

// The largest volume (4 blocks) is needed; in every state from paused to
// loaded into the set it is on its way and the collection stays active.
enum class Stage {
  Paused,
  Resumed,
  Fetching,
  Downloaded,
  Decoded,
  DecodedElsewhere,
  CollectionGone,
  Loaded
};
struct StageCase {
  Stage stage;
  bool paused;
};

class VolumeOnItsWay : public UnrecoverableCheck,
                       public ::testing::WithParamInterface<StageCase> {};

TEST_P(VolumeOnItsWay, CountsAsComing) {
  const StageCase c = GetParam();
  QueueTreeNode *needed = file(NeededVolume);
  ASSERT_NE(needed, nullptr);
  if (c.stage >= Stage::Resumed) {
    queue.ResumeFile(needed);
  }
  if (c.stage >= Stage::Fetching) {
    queue.SetFileState(needed, FileRunning);
    queue.SetPartState(needed, 0, PartDone);
  }
  if (c.stage >= Stage::Downloaded) {
    queue.SetPartState(needed, 1, PartDone);
    needed->DecodePending = true;
  }
  if (c.stage == Stage::Loaded) {
    queue.RemoveNode(needed);
    run({arrive(NeededVolume)});
  }
  QList<TPar2Job> jobs{garbageB()};
  if (c.stage == Stage::Decoded) {
    queue.RemoveNode(needed);
    jobs << arrive(NeededVolume);
  }
  if (c.stage == Stage::DecodedElsewhere) {
    queue.RemoveNode(needed);
    TPar2Job other = arrive(NeededVolume, QStringLiteral("another"));
    other.RefundEligible = false; // its own check asks for nothing
    jobs << other;
  }
  if (c.stage == Stage::CollectionGone) {
    const QString id = collection->Id;
    queue.RemoveNode(collection);
    collection = nullptr;
    for (const QString &name : volumeNames) {
      jobs << arrive(name, id);
    }
  }
  run(jobs);
  EXPECT_EQ(paused(), c.paused);
  EXPECT_EQ(service.requests.size(), c.paused ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Stages, VolumeOnItsWay,
                         ::testing::Values(StageCase{Stage::Paused, false},
                                           StageCase{Stage::Resumed, false},
                                           StageCase{Stage::Fetching, false},
                                           StageCase{Stage::Downloaded, false},
                                           // its job waits behind b.bin's
                                           StageCase{Stage::Decoded, false},
                                           // the job is another collection's
                                           StageCase{Stage::DecodedElsewhere, true},
                                           // every volume decoded, the collection left the queue
                                           StageCase{Stage::CollectionGone, false},
                                           // its blocks are in the set
                                           StageCase{Stage::Loaded, false}));

} // namespace
