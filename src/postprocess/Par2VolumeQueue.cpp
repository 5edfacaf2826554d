/*
 * Works out how many PAR2 recovery blocks a collection can still bring, and from that resumes
 * paused volumes, or asks for a refund. Block counts come from file names through
 * VolumeBlockCount, both for the collection's children in the queue and for decoded jobs that
 * still wait. FindVolumeSubset then picks the volumes and the queue model resumes them. The job
 * list is read under its own lock, but no lock is taken here around the queue tree. Calls that
 * resume volumes are bracketed by BeginUpdate and EndUpdate.
 */
#include "postprocess/Par2VolumeQueue.h"

#include "engine/queue/QueueModel.h"
#include "foundation/Log.h"
#include "postprocess/RefundRequests.h"

#include <QFileInfo>

#include <algorithm>

namespace {

constexpr quint8 FilePausedState = 2;
constexpr int SmallestVolumeLimit = 4000000;

void log(bool detail, const QString &text, quint8 level) {
  logWithTag(LogTagPar2, detail, text, level);
}

// A queued file's length as its NZB gives it: the bytes of its segments,
// less those given up. Its Size counts only the bytes received so far, which
// for a file still downloading says nothing of what it will bring.
qint64 postedLength(const QueueTreeNode &file) {
  // Negative segment sizes count as zero, so one bad size cannot lower the sum.
  qint64 bytes = 0;
  for (int i = 0; i < file.PartCount(); ++i) {
    if (file.PartStates[i] != PartGivenUp) {
      bytes += qMax<qint64>(0, file.PartSizes[i]);
    }
  }
  return bytes;
}

} // namespace

Par2VolumeQueue::Par2VolumeQueue(QueueModel &queue, RefundRequests &refunds,
                                 JobQueue<TPar2Job> &decodedJobs)
    : m_queue(queue), m_refunds(refunds), m_decodedJobs(decodedJobs) {}

QueueTreeNode *Par2VolumeQueue::collection(const QString &id) const {
  // By the queue's id index: the post-processing thread asks this several
  // times per file, and a walk over the collections grows with the queue.
  return m_queue.FindCollectionById(id);
}

int Par2VolumeQueue::CountQueuedVolumeBlocks(const QString &collectionId,
                                             const QString &base) const {
  const QueueTreeNode *c = collection(collectionId);
  // VolumeBlockCount gives -1 for a name that is no volume; clamped to 0, such files add nothing.
  // With no such collection in the queue, the waiting jobs below are still counted.
  qint64 sum = 0;
  for (int i = 0; c && i < c->childCount(); ++i) {
    sum += std::max(0, VolumeBlockCount(c->child(i)->Name.toLower(), base));
  }
  sum += m_decodedJobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    qint64 waiting = 0;
    for (const TPar2Job &job : jobs) {
      if (job.CollectionId == collectionId) {
        const QString name = QFileInfo(job.FilePath).fileName().toLower();
        waiting += std::max(0, VolumeBlockCount(name, base));
      }
    }
    return waiting;
  });
  // The sum is kept in 64 bits and capped here, so a huge total does not wrap to a negative count.
  return int(std::min<qint64>(sum, INT32_MAX));
}

// An upper bound, so that a set is not given up too early: 1000 bytes in slices of 300 count as
// 1000 / 300 + 1 = 4 blocks, and 900 bytes also as 4. A slice size of zero or less is taken as 1,
// which avoids a division by zero.
qint64 Par2VolumeQueue::BlocksStillToCome(const QString &collectionId, const QString &base,
                                          qint64 sliceSize) const {
  // A file of n bytes holds at most n / sliceSize whole blocks and a short
  // last one.
  auto blocksIn = [sliceSize](qint64 bytes) { return bytes / qMax<qint64>(1, sliceSize) + 1; };
  // Volumes enter the sum here by the count in their names. Both passes below take only names with
  // a count below 0, so no volume is counted a second time by its bytes.
  qint64 sum = CountQueuedVolumeBlocks(collectionId, base);
  const QueueTreeNode *c = collection(collectionId);
  for (int i = 0; c && i < c->childCount(); ++i) {
    const QueueTreeNode *file = c->child(i);
    if (VolumeBlockCount(file->Name.toLower(), base) < 0) {
      sum += blocksIn(postedLength(*file));
    }
  }
  sum += m_decodedJobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    qint64 waiting = 0;
    for (const TPar2Job &job : jobs) {
      const QFileInfo decoded(job.FilePath);
      if (job.CollectionId == collectionId && !job.FilePath.isEmpty() &&
          VolumeBlockCount(decoded.fileName().toLower(), base) < 0) {
        // For a file no longer on disk the size is 0, which still counts as one block.
        waiting += blocksIn(decoded.size());
      }
    }
    return waiting;
  });
  return sum;
}

bool Par2VolumeQueue::RefundWhenBeyondRepair(const Job &job, const QString &base, qint64 sliceSize,
                                             qint64 missing) {
  // Equality still leaves a chance: with 10 blocks to come, 10 missing ones return false and 11
  // lead to the refund and the pause.
  if (missing <= BlocksStillToCome(job.CollectionId, base, sliceSize)) {
    return false;
  }
  m_refunds.RequestRefund(job.CollectionId, job.CollectionBytes, job.RefundEligible);
  m_queue.PauseCollectionById(job.CollectionId);
  return true;
}

int Par2VolumeQueue::resumeVolumes(const Job &job, const Par2SetBlocks &set, int needed) {
  // The volume part is dropped so that a set loaded from "x.vol03+04.par2" finds the other volumes
  // of "x" too.
  const QString base = SetBaseName(set.SetFileName, true);
  struct Volume {
    QueueTreeNode *node;
    int count;
  };
  QList<Volume> volumes;
  if (QueueTreeNode *c = collection(job.CollectionId)) {
    for (int i = 0; i < c->childCount(); ++i) {
      QueueTreeNode *file = c->child(i);
      const int count = VolumeBlockCount(file->Name.toLower(), base);
      if (file->State == FilePausedState && count >= 0) {
        volumes.append({file, count});
      }
    }
  }
  if (volumes.isEmpty()) {
    return -1;
  }
  // FindVolumeSubset needs ascending counts. The sort is stable, so volumes of equal count stay in
  // queue order.
  std::stable_sort(volumes.begin(), volumes.end(),
                   [](const Volume &a, const Volume &b) { return a.count < b.count; });
  // Built in the order of the sorted volumes, so an index that FindVolumeSubset returns is valid
  // for both lists.
  QList<int> counts;
  qint64 available = 0;
  for (const Volume &v : volumes) {
    counts << v.count;
    available += v.count;
  }
  log(false,
      set.SetFileName + " needs " + QString::number(needed) + " more blocks, " +
          QString::number(available) + " available",
      1);
  // Nothing is resumed when even all paused volumes fall short, as a partial fetch would not
  // complete the repair.
  if (available < needed) {
    return 0;
  }
  int total = 0;
  const QList<int> chosen = FindVolumeSubset(counts, needed, &total);
  for (int index : chosen) {
    m_queue.ResumeFile(volumes[index].node);
  }
  log(false, set.SetFileName + " unpaused " + QString::number(total) + " blocks", 1);
  return total;
}

int Par2VolumeQueue::UnpauseVolumes(const Job &job, const Par2SetBlocks &set, bool largestSet) {
  // resumeVolumes returns early in several places; opening and closing the update around it keeps
  // the pair matched on each of those paths.
  m_queue.BeginUpdate();
  // With 100 blocks in total, 80 found and 15 recovery blocks at hand, 5 more are needed.
  const int needed = set.TotalBlocks - set.FoundBlocks - set.RecoveryBlocks;
  const int resumed = resumeVolumes(job, set, needed);
  // Covers both -1 (no paused volume) and 0 (not enough blocks); the return value below reports
  // either as 0.
  if (resumed <= 0 && largestSet && set.FoundBlocks > 0) {
    m_refunds.RequestRefund(job.CollectionId, job.CollectionBytes, job.RefundEligible);
  }
  m_queue.EndUpdate();
  return qMax(0, resumed);
}

int Par2VolumeQueue::UnpauseMoreBlocks(const Job &job, const Par2SetBlocks &set, int needed) {
  // Returns before BeginUpdate, so no update is left open.
  if (needed <= 0) {
    return 0;
  }
  m_queue.BeginUpdate();
  const int resumed = resumeVolumes(job, set, needed);
  m_queue.EndUpdate();
  return qMax(0, resumed);
}

bool Par2VolumeQueue::CollectionStillComing(const QString &collectionId) const {
  const QueueTreeNode *c = collection(collectionId);
  for (int i = 0; c && i < c->childCount(); ++i) {
    if (c->child(i)->State != FilePaused) {
      return true;
    }
  }
  return false;
}

bool Par2VolumeQueue::FileStillComing(const QString &collectionId, const QString &name) const {
  const QueueTreeNode *c = collection(collectionId);
  const QString lower = name.toLower();
  if (!c || lower.isEmpty()) {
    return false;
  }
  auto nameChar = [](QChar ch) {
    return ch.isLetterOrNumber() || ch == '.' || ch == '-' || ch == '_';
  };
  for (int i = 0; i < c->childCount(); ++i) {
    const QString subject = c->child(i)->Name.toLower();
    // Each occurrence is tried, since an early one may be part of a longer name: in "data.bin
    // a.bin" the search for "a.bin" first hits inside "data.bin", is refused because of the "t"
    // before it, and then succeeds at the second name.
    for (qsizetype at = subject.indexOf(lower); at >= 0; at = subject.indexOf(lower, at + 1)) {
      const qsizetype end = at + lower.size();
      if ((at == 0 || !nameChar(subject[at - 1])) &&
          (end == subject.size() || !nameChar(subject[end]))) {
        return true;
      }
    }
  }
  return false;
}

bool Par2VolumeQueue::UnpauseSmallestVolume(const QString &collectionId, const QString &base) {
  m_queue.BeginUpdate();
  QueueTreeNode *best = nullptr;
  // Lies above the 65535 that VolumeBlockCount can return at most, so it works as a starting value
  // that the first volume found replaces.
  int bestCount = SmallestVolumeLimit;
  if (QueueTreeNode *c = collection(collectionId)) {
    for (int i = 0; i < c->childCount(); ++i) {
      QueueTreeNode *file = c->child(i);
      const int count = VolumeBlockCount(file->Name.toLower(), base);
      // The strict comparison keeps the first of several volumes with the same count.
      if (count >= 0 && count < bestCount) {
        best = file;
        bestCount = count;
      }
    }
  }
  if (best) {
    m_queue.ResumeFile(best);
    m_queue.MoveToTop({best});
    best->parent()->Dirty = true;
    log(true, QStringLiteral("Replacement file was found, unpaused and moved to top :)"), 1);
  } else {
    log(true, QStringLiteral("Replacement file was not found :("), 1);
  }
  m_queue.EndUpdate();
  return best != nullptr;
}
