// The post-processing thread's state file at a start: the sets it kept
// read back, and the steps a crash, a kill or a full disk left unfinished
// taken up once the saved queue is in (repairs, extractions, the verdicts
// that waited for further volumes).
#include "foundation/FileProbes.h"
#include "foundation/KeptFiles.h"
#include "postprocess/Par2Names.h"
#include "postprocess/Par2StateFile.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/RarExtract.h"
#include "postprocess/RarVolumes.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"

#include <utility>

void TPar2thread::ReadPar2Info() {
  std::vector<std::unique_ptr<TPar2>> read;
  QString error;
  try {
    if (!ReadPar2InfoFile(StateFilePath(), read, &error)) {
      LogException(error);
    }
  } catch (const std::exception &e) {
    LogException(QString::fromUtf8(e.what()));
  }
  for (auto &set : read) {
    set->JudgeIntactAfterLoad();
    const int index = addSet(std::move(set));
    m_currentSet = index;
    TPar2 &s = *m_sets[size_t(index)];
    if (!m_settings.RecheckPAR2AfterStart && !s.IsSfv && s.UnrarState != 3) {
      // The file was written before a crash took what it said of later
      // files: those it does not know whole are read again.
      m_current = TPar2Job{};
      for (const Tfileinfo &f : s.Files) {
        const QString actual = f.Intact ? QString() : Par2FindInFolder(s.Folder, f.Name);
        if (!actual.isEmpty()) {
          QueueCheckJob(s, Par2BaseName(actual), false);
        }
      }
    }
    if (m_settings.RecheckPAR2AfterStart && !s.IsSfv) {
      s.ResetFoundBlocks();
      m_current = TPar2Job{};
      for (const Tfileinfo &f : s.Files) {
        const QString actual = Par2FindInFolder(s.Folder, f.Name);
        if (!actual.isEmpty()) {
          QueueCheckJob(s, Par2BaseName(actual), false);
        }
        for (const QString &piece : Par2ListFolder(s.Folder, f.Name + QStringLiteral(".???"))) {
          QueueCheckJob(s, piece, false);
        }
      }
      QString base = s.IndexFileName;
      base.chop(qMin<qsizetype>(5, base.size()));
      for (const QString &volume : Par2ListFolder(s.Folder, base + QStringLiteral(".vol*.par2"))) {
        QueueCheckJob(s, volume, false);
      }
    }
    m_current = TPar2Job{};
    m_current.Unpack = TPar2Job::KeepRowChoice;
    if (s.UnrarState == 1 || s.UnrarState == 2) {
      // Taken up once the saved queue is in (TakeUpSteps): what it still
      // holds of the collection comes first. A set without archives takes
      // the step too: its clean-up after the verdict comes with it, and
      // whether archives are still to come only the queue can tell.
      RemoveExtractionLeftovers({s.Folder, s.UnrarDir});
      m_extractionsToTakeUp.push_back({&s, s.UnrarState == 2});
      s.UnrarState = 1;
    }
    AddSetRow(false);
  }
}

void TPar2thread::takeUpSteps() {
  // Repairs first: a set's extraction waits for its repair.
  RedoUnfinishedRepairs();
  std::vector<std::pair<TPar2 *, bool>> waiting;
  for (const auto &[set, cutShort] : std::exchange(m_extractionsToTakeUp, {})) {
    const int index = findSet(set);
    if (index < 0) {
      continue;
    }
    // A collection with files still to come is extracted at its end.
    if (m_steps->CollectionStillComing(*this, set->CollectionId)) {
      waiting.push_back({set, cutShort});
      continue;
    }
    takeUpExtraction(index, cutShort);
  }
  m_extractionsToTakeUp = std::move(waiting);
  // The verdict of each collection whose set waited for further volumes
  // comes again at its end: now, when the volumes must be resumed again, or
  // with the last of them.
  QStringList collections;
  for (const auto &set : m_sets) {
    if (set->FetchingMoreBlocks && !collections.contains(set->CollectionId)) {
      collections << set->CollectionId;
      TPar2Job verdict;
      verdict.CollectionId = set->CollectionId;
      verdict.CollectionName = set->CollectionName;
      verdict.LastOfCollection = true;
      verdict.Unpack = TPar2Job::KeepRowChoice;
      m_queues.Par2Jobs.push(std::move(verdict));
    }
  }
  // A report the last run still owed: given now when the collection's
  // post-processing ended before the stop, otherwise when it ends.
  QStringList all;
  for (const auto &set : m_sets) {
    if (!set->CollectionId.isEmpty() && !all.contains(set->CollectionId)) {
      all << set->CollectionId;
    }
  }
  for (const QString &id : all) {
    m_judged.insert(id);
    reportWhenEnded(id);
  }
}

void TPar2thread::takeUpExtraction(int Index, bool CutShort) {
  TPar2 *set = m_sets[size_t(Index)].get();
  m_currentSet = Index;
  m_current = TPar2Job{};
  m_current.Unpack = TPar2Job::KeepRowChoice;
  if (CutShort && extractionEnded(*set)) {
    markExtracted(*set);
    return;
  }
  if (CutShort && holdsArchives(*set)) {
    Log(false, QStringLiteral("Extracting ") + set->SetFileName + QStringLiteral(" again"), 0);
  }
  Sync([this, set] { completionRules(*set, false); });
  runExtractAfterSync();
}

void TPar2thread::takeUpWaitingExtractions(const QString &CollectionId) {
  // The collection's files are in, and its sets judged: a whole one is
  // extracted now (the file that came last, its own PAR2 file say, need
  // not have been one that starts the extraction); one still to repair is
  // extracted after its repair.
  std::vector<std::pair<TPar2 *, bool>> waiting;
  for (const auto &[set, cutShort] : std::exchange(m_extractionsToTakeUp, {})) {
    const int index = findSet(set);
    if (index < 0 || set->CollectionId != CollectionId) {
      if (index >= 0) {
        waiting.push_back({set, cutShort});
      }
      continue;
    }
    if (set->AllIntact()) {
      takeUpExtraction(index, cutShort);
    }
  }
  m_extractionsToTakeUp = std::move(waiting);
}

void TPar2thread::markExtracted(TPar2 &Set) {
  Set.UnrarState = 3;
  Set.Finished = true;
  for (Tfileinfo &f : Set.Files) {
    f.Intact = true; // it was whole to be extracted; its volumes are gone now
  }
  Sync([this, set = &Set] {
    if (TPar2Row *row = m_ctx.Rows ? m_ctx.Rows->RowOfSet(set) : nullptr) {
      for (int i = 0; i < row->FileRows && i < int(row->Children.size()); ++i) {
        row->Children[size_t(i)]->Status = 2;
        m_ctx.Rows->RowChanged(row->Children[size_t(i)].get());
      }
      row->Status = KeepRemovalSign(row->Status, 2);
      row->UnrarState = 3;
      row->Finished = true;
      m_ctx.Rows->RowChanged(row);
    }
  });
  saveSteps();
}

bool TPar2thread::holdsArchives(const TPar2 &Set) {
  QStringList names;
  for (const Tfileinfo &f : Set.Files) {
    names << f.Name;
  }
  return !FindFirstVolumes(Set.Folder, names).isEmpty() ||
         !LaterVolumeWithoutFirst(Set.Folder, names).isEmpty();
}

bool TPar2thread::extractionEnded(const TPar2 &Set) {
  // Volumes go only after a good extraction, each archive's first volume
  // first: a set none of whose first volumes is left was extracted, and only
  // the deletion of its later volumes was cut short.
  QStringList names;
  for (const Tfileinfo &f : Set.Files) {
    names << f.Name;
  }
  const QStringList firsts = FindFirstVolumes(Set.Folder, names);
  for (const QString &first : firsts) {
    if (FileExistsEx(first)) {
      return false;
    }
  }
  if (firsts.isEmpty()) {
    return false;
  }
  Log(false, Set.SetFileName + QStringLiteral(" was extracted; its clean-up is finished now"), 0);
  if (m_settings.DeleteUnraredFiles) {
    for (const QString &name : names) {
      const QString path = Par2PathInFolder(Set.Folder, name);
      if (!path.isEmpty() && IsRarFile(path)) {
        RemoveUnlessKept(path);
      }
    }
  }
  if (m_settings.DeletePar2OfCompleteSets) {
    deletePar2Files(Set.Folder, Set.SetFileName);
  }
  return true;
}
