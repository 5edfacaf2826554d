#pragma once

#include "foundation/JobQueue.h"
#include "foundation/TPar2Job.h"
#include "postprocess/Par2Volumes.h"

#include <QString>

class QueueModel;
class QueueTreeNode;
class RefundRequests;

// The queue side of the volume decisions: counts and resumes PAR2 volumes of
// one collection and asks for its refund. Runs on the main thread (the post-processing thread calls
// it through synchronised calls).
class Par2VolumeQueue {
public:
  // What the post-processing job knows of its collection.
  struct Job {
    QString CollectionId;
    bool RefundEligible = false;
    qint64 CollectionBytes = 0;
  };

  // decodedJobs: the post-processing thread's waiting jobs (Par2Jobs).
  Par2VolumeQueue(QueueModel &queue, RefundRequests &refunds, JobQueue<TPar2Job> &decodedJobs);

  // The recovery blocks still coming for the collection: the volume counts
  // of all its files in the queue (any state: paused, resumed, fetching,
  // waiting for or in the decoder) and of its decoded volumes whose jobs
  // wait for the post-processing thread. A decoded file leaves the queue in
  // the same main-thread step that queues its job, so no volume falls
  // between the two.
  int CountQueuedVolumeBlocks(const QString &collectionId, const QString &base) const;

  // The most blocks of a set (blocks of sliceSize bytes, volumes named
  // after base) that the collection can still bring: the recovery blocks of
  // its volumes (CountQueuedVolumeBlocks) and, for each other file still in
  // the queue in any state or decoded with its job still waiting, whatever
  // name it goes by (an obfuscated posting holds alpha.bin's data as
  // gamma.txt), as many blocks as its bytes can hold: for a queued file the
  // length its NZB's segments give (less those given up), not the bytes
  // received so far; for a decoded one its size on disk.
  qint64 BlocksStillToCome(const QString &collectionId, const QString &base,
                           qint64 sliceSize) const;
  // A set that lacks `missing` blocks is beyond repair only when they are
  // more than BlocksStillToCome: then, counted and decided in this one
  // main-thread step, the refund is asked for and the collection paused.
  // True when it was.
  bool RefundWhenBeyondRepair(const Job &job, const QString &base, qint64 sliceSize,
                              qint64 missing);

  // At the end of the collection, for a set that lacks blocks: resumes the
  // paused volumes that cover the need (see FindVolumeSubset), or asks for
  // the refund when they cannot and the set is the largest with some blocks
  // found. Returns the blocks resumed (0 when none).
  int UnpauseVolumes(const Job &job, const Par2SetBlocks &set, bool largestSet);

  // The repair needs `needed` recovery blocks more than the set counted (the
  // par2 program said so): resumes paused volumes for them as above.
  // Returns the blocks resumed; 0 when the paused volumes cannot give them.
  int UnpauseMoreBlocks(const Job &job, const Par2SetBlocks &set, int needed);

  // True while the collection has a file in the queue (any state) whose
  // subject names the file `name` (compared without regard to case).
  bool FileStillComing(const QString &collectionId, const QString &name) const;
  // The collection still holds a file that is not paused: one to be fetched
  // or decoded yet.
  bool CollectionStillComing(const QString &collectionId) const;

  // A badly created set: resumes the smallest volume of base (any state,
  // count below 4,000,000) and moves it to the top of its collection.
  bool UnpauseSmallestVolume(const QString &collectionId, const QString &base);

private:
  QueueTreeNode *collection(const QString &id) const;
  // Resumes paused volumes of base for `needed` blocks; logs the need with
  // the blocks available. -1 when there was no paused volume, else the
  // blocks resumed (0: not enough).
  int resumeVolumes(const Job &job, const Par2SetBlocks &set, int needed);

  QueueModel &m_queue;
  RefundRequests &m_refunds;
  JobQueue<TPar2Job> &m_decodedJobs;
};
