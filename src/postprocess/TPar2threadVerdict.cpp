// The post-processing thread's verdict at the end of a collection: taken
// once every file of the collection's sets is in, then each set is repaired
// or reported damaged.
#include "foundation/FileNames.h"
#include "foundation/FileProbes.h"
#include "postprocess/Par2Names.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/RarExtract.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"

#include <algorithm>

namespace {

// A job queued again without its file, for the end of its collection only.
bool isVerdictJob(const TPar2Job &Job) {
  return Job.FilePath.isEmpty() && Job.LastOfCollection;
}

} // namespace

bool TPar2thread::jobsWaitFor(const QStringList &Ids) const {
  return m_queues.Par2Jobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    for (const TPar2Job &job : jobs) {
      if (!isVerdictJob(job) && Ids.contains(job.CollectionId)) {
        return true;
      }
    }
    return false;
  });
}

bool TPar2thread::deferVerdict() {
  // Every file of the collection's sets must be in first: files queued for
  // checking when a set arrived, and any other job of the collection still
  // waiting. The job then goes back to the end of the list without its
  // file, for the end of the collection only; one such job per collection
  // is enough, and a verdict taken drops the others.
  const QString id = m_current.CollectionId;
  QStringList ids{id};
  for (const auto &set : m_sets) {
    if (set->CollectionId == id) {
      ids << Par2DigestHex(set->SetId);
    }
  }
  const bool wait = jobsWaitFor(ids);
  m_queues.Par2Jobs.withLock([&](std::deque<TPar2Job> &jobs) {
    bool queued = false;
    for (auto job = jobs.begin(); job != jobs.end();) {
      const bool verdict = isVerdictJob(*job) && job->CollectionId == id;
      if (verdict && !(wait && !queued)) {
        job = jobs.erase(job);
        continue;
      }
      queued = queued || verdict;
      ++job;
    }
    if (wait && !queued && m_currentJob) {
      TPar2Job again = *m_currentJob;
      again.FilePath.clear();
      jobs.push_back(std::move(again));
    }
  });
  return wait;
}

void TPar2thread::nameUncheckedFiles(const QString &CollectionId) {
  const QStringList files = m_dataFilesOf.take(CollectionId);
  std::vector<const TPar2 *> sets;
  for (const auto &set : m_sets) {
    if (set->CollectionId == CollectionId) {
      sets.push_back(set.get());
    }
  }
  if (sets.empty()) {
    return; // a collection without a set is named so at its import
  }
  // A file checked by a set: one of its files (by name, in its folder), or
  // an extra file whose blocks it found. A file gone (renamed to its name in
  // a set, joined into another) is no file left unchecked.
  const auto checked = [&](const QString &path) {
    const QString folder = Par2FolderOf(path);
    const QString name = Par2BaseName(path);
    return std::any_of(sets.cbegin(), sets.cend(), [&](const TPar2 *set) {
      return set->ExtraFiles.contains(path) ||
             (CollapseSlashes(set->Folder) == folder &&
              std::any_of(set->Files.cbegin(), set->Files.cend(), [&](const Tfileinfo &f) {
                return f.Name.compare(name, Qt::CaseInsensitive) == 0;
              }));
    });
  };
  QStringList unchecked;
  for (const QString &path : files) {
    if (FileExistsEx(path) && !checked(path) && !unchecked.contains(path)) {
      unchecked << path;
    }
  }
  if (unchecked.isEmpty()) {
    return;
  }
  unchecked.sort();
  Log(false,
      QStringLiteral("Not checked by any PAR2 set of \"%1\": %2")
          .arg(m_current.CollectionName, unchecked.join(QStringLiteral(", "))),
      1);
}

void TPar2thread::endOfCollection() {
  if (!m_current.LastOfCollection) {
    return;
  }
  // The job said nothing was left to fetch when its file was decoded; volumes
  // resumed since then (for this set or by an earlier verdict) are still on
  // their way, and the last of them brings the verdict.
  if (m_steps->CollectionStillComing(*this, m_current.CollectionId) || deferVerdict()) {
    return;
  }
  const QString collectionId = m_current.CollectionId;
  nameUncheckedFiles(collectionId);
  m_decodedDigests.dropCollection(collectionId);
  for (size_t i = 0; i < m_sets.size(); ++i) {
    if (m_sets[i]->CollectionId != m_current.CollectionId) {
      continue;
    }
    m_currentSet = int(i);
    TPar2 &set = *m_sets[i];
    set.FetchingMoreBlocks = false; // judged now
    if (qint64(set.FoundBlocks) + set.RecoveryBlocks < set.TotalBlocks) {
      if (m_steps->OnlyUnimportantDamaged(*this, set)) {
        m_steps->SetJudged(*this, set, true);
      } else if (resumeVolumes(set, [&] { return m_steps->HandleNotEnoughBlocks(*this, set); }) <=
                 0) {
        // Volumes resumed bring the verdict with the last of them; here none
        // was, so nothing still queued can make up for the missing blocks.
        reportDamaged(set, QStringLiteral("%1 blocks missing, %2 recovery blocks")
                               .arg(set.TotalBlocks - set.FoundBlocks)
                               .arg(set.RecoveryBlocks));
      }
    } else if (set.AllIntact()) {
      m_steps->SetJudged(*this, set, true);
      if (!set.IsSfv) {
        logPassedCheck(set);
      }
    } else if (m_settings.RepairAutomatically) {
      MarkRepairing();
      Log(false, QStringLiteral("Repairing ") + set.SetFileName, 0);
      repairCurrentSet(true);
    }
    // The set stays in the list, its scan index goes: with many
    // collections it was most of the memory each one kept.
    if (TPar2 *kept = CurrentSet()) {
      kept->ReleaseScanIndex();
    }
  }
  takeUpWaitingExtractions(collectionId);
  m_judged.insert(collectionId);
  reportWhenEnded(collectionId);
}

void TPar2thread::reportWhenEnded(const QString &CollectionId) {
  if (CollectionId.isEmpty() || !m_judged.contains(CollectionId)) {
    return;
  }
  QStringList ids{CollectionId};
  for (const auto &set : m_sets) {
    if (set->CollectionId == CollectionId) {
      ids << Par2DigestHex(set->SetId);
    }
  }
  const bool jobsWaiting = m_queues.Par2Jobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    for (const TPar2Job &job : jobs) {
      if (ids.contains(job.CollectionId)) {
        return true;
      }
    }
    return false;
  });
  if (jobsWaiting) {
    return;
  }
  enum class End { Open, Well, Otherwise };
  End end = End::Well;
  Sync([&] {
    for (const auto &set : m_sets) {
      if (set->CollectionId != CollectionId) {
        continue;
      }
      // The row holds what the user and the extraction chose last.
      const TPar2Row *row = m_ctx.Rows ? m_ctx.Rows->RowOfSet(set.get()) : nullptr;
      const qint32 unrar = row ? row->UnrarState : set->UnrarState;
      const qint32 status = row ? (row->Status < 0 ? ~row->Status : row->Status) : set->Status();
      const bool waits = set->FetchingMoreBlocks || status == 3 || unrar == 1 || unrar == 2 ||
                         !set->RepairFailure.isEmpty() ||
                         (unrar == 4 && WaitsForDiskSpace(set->UnrarFailure));
      if (waits) {
        end = End::Open;
        return;
      }
      if (unrar == 4 || !set->AllIntact()) {
        end = End::Otherwise;
      }
    }
  });
  if (end == End::Open) {
    return;
  }
  m_judged.remove(CollectionId);
  m_steps->CollectionEnded(*this, CollectionId, end == End::Well);
}

void TPar2thread::reportAfterJob(const TPar2Job &Job) {
  if (m_judged.isEmpty()) {
    return;
  }
  // A check job names its set by the set's id.
  QStringList collections{Job.CollectionId};
  for (const auto &set : m_sets) {
    if (Par2DigestHex(set->SetId) == Job.CollectionId) {
      collections << set->CollectionId;
    }
  }
  if (const TPar2 *set = CurrentSet()) {
    collections << set->CollectionId;
  }
  collections.removeDuplicates();
  for (const QString &id : collections) {
    reportWhenEnded(id);
  }
}
