#include "postprocess/Par2Volumes.h"

#include "RecordingRefunds.h"
#include "engine/QueueTestSupport.h"
#include "foundation/JobQueue.h"
#include "postprocess/Par2VolumeQueue.h"
#include "postprocess/RefundRequests.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <mutex>

namespace {

TEST(Par2Volumes, BlockCountsFromVolumeNames) {
  struct Case {
    const char *name;
    const char *base;
    int count;
  };
  const Case cases[] = {
      {"x.vol07+08.par2", "x", 8},       {"x.vol07.par2", "x", -1},
      {"X.VOL03+04.PAR2", "x", 4},       {"[1/9] \"x.vol00+01.par2\" yenc", "x", 1},
      {"x.vol0+99999999.par2", "x", -1}, {"y.vol00+01.par2", "x", -1},
      {"x.vol1+2.par2.1", "x", 2},       {"x.par2", "x", -1},
      {"x.vol+.par2", "x", -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(VolumeBlockCount(QString(c.name).toLower(), c.base), c.count) << c.name;
  }
  EXPECT_EQ(SetBaseName("X.vol00+01.par2", true), "x");
  EXPECT_EQ(SetBaseName("X.vol00+01.par2", false), "x.vol00+01");
  EXPECT_EQ(SetBaseName("movie.par2", true), "movie");
}

TEST(Par2Volumes, ChoiceOfVolumes) {
  struct Case {
    QList<int> counts; // sorted ascending
    int needed;
    int total;
    QList<int> chosen; // indices, largest first
  };
  const Case cases[] = {
      {{1, 2, 4, 8, 16}, 11, 11, {3, 1, 0}},
      {{5, 5, 5}, 7, 10, {2, 1}},
      {{1, 2, 4}, 12, 0, {}},     // not enough
      {{3, 3, 10}, 4, 6, {1, 0}}, // 6 beats 10
      {{2, 7}, 7, 7, {1}},
      {{4}, 0, 0, {}},
  };
  for (const Case &c : cases) {
    int total = -1;
    EXPECT_EQ(FindVolumeSubset(c.counts, c.needed, &total), c.chosen);
    EXPECT_EQ(total, c.total);
  }
  QList<int> forty(40, 5);
  QElapsedTimer timer;
  timer.start();
  int total = 0;
  EXPECT_EQ(FindVolumeSubset(forty, 13, &total).size(), 3);
  EXPECT_EQ(total, 15);
  QList<int> many;
  for (int i = 0; i < 400; ++i) {
    many << 97 + (i % 50) * 2; // no exact sums near the need without search
  }
  std::sort(many.begin(), many.end());
  EXPECT_FALSE(FindVolumeSubset(many, 30001, &total).isEmpty());
  EXPECT_GE(total, 30001);
  EXPECT_LT(timer.elapsed(), testWaitMs(2000));
}

TEST(Par2Volumes, UnimportantAndBadlyCreatedSets) {
  Par2SetBlocks set;
  set.SetFileName = "Movie.par2";
  set.Files = {{"movie.mkv", 10, 10}, {"movie.nfo", 0, 1}};
  EXPECT_TRUE(OnlyUnimportantDamaged(set, {"*.nfo"}));
  EXPECT_FALSE(OnlyUnimportantDamaged(set, {"*.sfv"}));
  EXPECT_TRUE(IsImportantFile("movie.mkv", {"*.nfo"}));
  EXPECT_FALSE(IsBadlyCreatedSet(set));
  set.Files.append({"movie.vol00+01.par2", 0, 1});
  EXPECT_TRUE(IsBadlyCreatedSet(set));
}

class VolumeQueueFixture : public ::testing::Test {
protected:
  void SetUp() override {
    m_collection = queuetest::addCollection(m_queue, "Movie", 2, 4);
    for (const char *name : {"movie.vol00+01.par2", "movie.vol01+02.par2", "movie.vol03+04.par2",
                             "movie.vol07+08.par2", "movie.vol15+16.par2"}) {
      QueueTreeNode *f = m_queue.AppendFile(m_collection, queuetest::makeFile(name, 2));
      m_queue.PauseFile(f);
    }
    m_collection->RefundEligible = true;
    m_job.CollectionId = m_collection->Id;
    m_job.RefundEligible = true;
    m_job.CollectionBytes = 123456;
  }
  QStringList resumedNames() const {
    QStringList out;
    for (int i = 0; i < m_collection->childCount(); ++i) {
      const QueueTreeNode *f = m_collection->child(i);
      if (f->Name.contains(".vol") && f->State != 2) {
        out << f->Name;
      }
    }
    return out;
  }

  QueueTreeNode *file(const QString &name) const {
    for (int i = 0; i < m_collection->childCount(); ++i) {
      if (m_collection->child(i)->Name == name) {
        return m_collection->child(i);
      }
    }
    return nullptr;
  }
  // What the main thread does when a file is decoded: the node leaves the
  // queue and its job waits for the post-processing thread.
  void decode(QueueTreeNode *f, const QString &collectionId) {
    TPar2Job job;
    job.FilePath = "/downloads/Movie/" + f->Name;
    job.CollectionId = collectionId;
    m_jobs.push(job);
    m_queue.RemoveNode(f);
  }

  QueueModel m_queue;
  QueueTreeNode *m_collection = nullptr;
  RecordingRefunds m_service;
  RefundRequests m_refunds{&m_service};
  JobQueue<TPar2Job> m_jobs;
  Par2VolumeQueue::Job m_job;
};

TEST_F(VolumeQueueFixture, ResumesExactlyTheChosenVolumes) {
  Par2VolumeQueue volumes(m_queue, m_refunds, m_jobs);
  Par2SetBlocks set;
  set.SetFileName = "movie.vol00+01.par2"; // loaded from a volume: base "movie"
  set.TotalBlocks = 100;
  set.FoundBlocks = 89;
  EXPECT_EQ(volumes.UnpauseVolumes(m_job, set, true), 11);
  EXPECT_EQ(resumedNames(),
            QStringList({"movie.vol00+01.par2", "movie.vol01+02.par2", "movie.vol07+08.par2"}));
  EXPECT_TRUE(m_service.requests.isEmpty());
  EXPECT_EQ(m_queue.RecomputeQueueRemainingBytes(), m_queue.QueueRemainingBytes);
}

TEST_F(VolumeQueueFixture, TooFewBlocksAskForOneRefundAndResumeNothing) {
  Par2VolumeQueue volumes(m_queue, m_refunds, m_jobs);
  Par2SetBlocks set;
  set.SetFileName = "movie.par2";
  set.TotalBlocks = 100;
  set.FoundBlocks = 60; // needs 40, 31 available
  EXPECT_EQ(volumes.UnpauseVolumes(m_job, set, false), 0);
  EXPECT_TRUE(m_service.requests.isEmpty()); // not the largest set
  EXPECT_EQ(volumes.UnpauseVolumes(m_job, set, true), 0);
  EXPECT_EQ(volumes.UnpauseVolumes(m_job, set, true), 0);
  EXPECT_EQ(m_service.requests, QStringList{"123456"}); // once, never twice
  EXPECT_TRUE(resumedNames().isEmpty());
  EXPECT_NE(m_collection->State, CollectionPaused); // the end-of-collection check does not pause
}

// Whether the collection still has files on their way: every file that is
// not paused counts, whether it waits, is fetched or is being decoded.
TEST_F(VolumeQueueFixture, CollectionStillComingUntilOnlyPausedFilesAreLeft) {
  Par2VolumeQueue volumes(m_queue, m_refunds, m_jobs);
  EXPECT_TRUE(volumes.CollectionStillComing(m_collection->Id)); // the two data files wait
  QueueTreeNode *data = m_collection->child(0);
  data->DecodePending = true;
  decode(m_collection->child(1), m_collection->Id);
  EXPECT_TRUE(volumes.CollectionStillComing(m_collection->Id)); // one is being decoded
  decode(data, m_collection->Id);
  EXPECT_FALSE(volumes.CollectionStillComing(m_collection->Id)); // paused volumes only
  m_queue.ResumeFile(file("movie.vol03+04.par2"));
  EXPECT_TRUE(volumes.CollectionStillComing(m_collection->Id));
  EXPECT_FALSE(volumes.CollectionStillComing("no such collection"));
}

// A refund is asked, and the collection paused, only when the blocks lacking
// are more than the queue could ever bring: its 31 recovery blocks paused or
// not, and as many blocks as each other file can hold, whatever its name,
// queued, being decoded or decoded with its job still waiting. A queued file
// holds what the NZB's segments give it (less those given up), however few
// of its bytes have come in yet.
TEST_F(VolumeQueueFixture, ARefundOnlyWhenNothingTheQueueHoldsCouldRepairTheSet) {
  Par2VolumeQueue volumes(m_queue, m_refunds, m_jobs);
  // As the import queues it: ten segments of 4000 bytes, nothing received.
  QueueTreeNode *movie =
      m_queue.AppendFile(m_collection, queuetest::makeFile("movie.mkv", 10, 4000));
  m_collection->child(1)->Name = "gamma.txt";       // any name: 4000 bytes, up to 1 block
  m_queue.ResumeFile(file("movie.vol15+16.par2"));  // just unpaused: still counted
  decode(m_collection->child(1), m_collection->Id); // its job waits: still counted
  constexpr qint64 Expected = 31 + 10 + 1 + 1;      // volumes, movie.mkv, file0, gamma.txt
  EXPECT_EQ(volumes.BlocksStillToCome(m_job.CollectionId, "movie", 4096), Expected);
  // Received bytes change nothing; a segment given up takes its bytes away.
  for (int part = 0; part < 4; ++part) {
    m_queue.SetPartState(movie, part, PartDone);
    movie->Size += movie->PartSizes[part];
  }
  EXPECT_EQ(volumes.BlocksStillToCome(m_job.CollectionId, "movie", 4096), Expected);
  for (int part = 4; part < 9; ++part) {
    m_queue.SetPartState(movie, part, PartGivenUp);
  }
  EXPECT_EQ(volumes.BlocksStillToCome(m_job.CollectionId, "movie", 4096), Expected - 5);
  EXPECT_FALSE(volumes.RefundWhenBeyondRepair(m_job, "movie", 4096, Expected - 5));
  EXPECT_TRUE(m_service.requests.isEmpty());
  EXPECT_NE(m_collection->State, CollectionPaused);
  EXPECT_TRUE(volumes.RefundWhenBeyondRepair(m_job, "movie", 4096, Expected - 4));
  EXPECT_EQ(m_service.requests, QStringList{"123456"});
  EXPECT_EQ(m_collection->State, CollectionPaused);
}

TEST_F(VolumeQueueFixture, BadlyCreatedSetResumesTheSmallestVolumeAtTheTop) {
  Par2VolumeQueue volumes(m_queue, m_refunds, m_jobs);
  EXPECT_TRUE(volumes.UnpauseSmallestVolume(m_job.CollectionId, "movie"));
  EXPECT_EQ(m_collection->child(0)->Name, "movie.vol00+01.par2");
  EXPECT_NE(m_collection->child(0)->State, 2);
  EXPECT_FALSE(volumes.UnpauseSmallestVolume(m_job.CollectionId, "other"));
  EXPECT_FALSE(volumes.UnpauseSmallestVolume("no such id", "movie"));
}

} // namespace
