// The post-processing thread's repairs: par2 run on a set (entered in the
// repair journal first), further recovery volumes resumed when par2 lacks
// blocks, the repairs a crash or a full disk cut short done again at the
// next start, and the set reported damaged when nothing can repair it.
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/PhaseMarks.h"
#include "postprocess/Par2Names.h"
#include "postprocess/Par2RepairJournal.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/TPar2thread.h"

#include <QFile>
#include <QFileInfo>

namespace {

Par2RepairJournal::Entry journalEntryOf(const TPar2 &Set) {
  Par2RepairJournal::Entry e;
  e.SetPath = Set.SetFilePath();
  e.IndexFileName = Set.IndexFileName.isEmpty() ? Set.SetFileName : Set.IndexFileName;
  for (const Tfileinfo &f : Set.Files) {
    e.FileNames << f.Name;
  }
  e.ExtraFiles = Set.ExtraFiles;
  return e;
}

// par2 renames a damaged file of the set to name.1 before it writes the
// repaired one under the name; a repair cut short there leaves the name to a
// file par2 had not finished. The downloaded file goes back under its name
// (unless the file there is already whole: par2 had finished it), so that
// the repair done again starts from the files the first one found, and
// leaves them so when it cannot go ahead. Only a set whose block checksums
// are known can tell a whole file.
void putBackPar2Backups(TPar2 &Set, const std::function<void(const QString &)> &Log) {
  if (Set.SliceSize <= 0) {
    return;
  }
  for (int i = 0; i < int(Set.Files.size()); ++i) {
    const Tfileinfo &f = Set.Files[size_t(i)];
    const QString path = Set.FilePathOf(i);
    const QString backup = path.isEmpty() ? QString() : path + QStringLiteral(".1");
    const bool checksums = f.BlockCount > 0 && f.BlockMD5.size() >= size_t(f.BlockCount) &&
                           f.BlockCRC.size() >= size_t(f.BlockCount);
    if (backup.isEmpty() || !checksums || !FileExistsEx(backup) || Set.BlocksInPlace(i)) {
      continue;
    }
    if (FileExistsEx(path) && !QFile::remove(path)) {
      continue;
    }
    if (renameNoReplace(backup, path)) {
      Log(f.Name);
    }
  }
}

QString failureReason(const TRepairOutcome &Outcome) {
  return Outcome.NeededBlocks > 0
             ? QStringLiteral("%1 more recovery blocks needed, none left to fetch")
                   .arg(Outcome.NeededBlocks)
             : QStringLiteral("the par2 program could not repair it");
}

} // namespace

void TPar2thread::repairCurrentSet(bool WithJobValues) {
  TPar2 *set = CurrentSet();
  if (!set) {
    return;
  }
  // Entered before par2 starts: a shut-down or a crash before the clean-up
  // leaves the entry, and the next start repairs and cleans up again.
  Par2RepairJournal journal(m_ctx.DataDir);
  const QString setPath = set->SetFilePath();
  journal.Add(journalEntryOf(*set));
  saveSteps();
  markPhase("postprocess-repair-begin");
  const TRepairOutcome outcome = m_steps->RepairSet(*this, *set);
  set = CurrentSet();
  noteRepairFailure(set, outcome);
  saveSteps();
  if (outcome.Success) {
    if (set) {
      finishRepair(*set, WithJobValues, outcome);
    }
    journal.Remove(setPath);
    return;
  }
  if (outcome.Interrupted && m_terminated) {
    MarkRepairFailed();
    return; // stopped by the shut-down: done again at the next start
  }
  if (outcome.NoSpace) {
    // The journal keeps it: the next start repairs it again.
    MarkRepairFailed();
    Log(false,
        set ? set->SetFileName + QStringLiteral(" waits for disk space to be repaired: ") +
                  NoSpaceLeftText()
            : NoSpaceLeftText(),
        2);
    return;
  }
  journal.Remove(setPath);
  if (!set) {
    return;
  }
  if (fetchMoreBlocks(*set, outcome)) {
    return;
  }
  MarkRepairFailed();
  reportDamaged(*set, failureReason(outcome));
}

void TPar2thread::noteRepairFailure(TPar2 *Set, const TRepairOutcome &Outcome) {
  // The main thread reads it for the run's verdict.
  const QString reason = Outcome.NoSpace ? NoSpaceLeftText() : QString();
  Sync([Set, reason] {
    if (Set) {
      Set->RepairFailure = reason;
    }
  });
}

bool TPar2thread::fetchMoreBlocks(TPar2 &Set, const TRepairOutcome &Outcome) {
  // par2 counts what it can use itself; when that is more than the set
  // counted, the queue's paused volumes are asked for the difference.
  if (Outcome.NeededBlocks <= 0 || resumeVolumes(Set, [&] {
                                     return m_steps->UnpauseMoreBlocks(*this, Set,
                                                                       Outcome.NeededBlocks);
                                   }) <= 0) {
    return false;
  }
  MarkRepairWaiting();
  return true;
}

int TPar2thread::resumeVolumes(TPar2 &Set, const std::function<int()> &Unpause) {
  // Recorded before the queue changes and written with the queue after: a
  // crash in between resumes the volumes again at the next start.
  Set.FetchingMoreBlocks = true;
  saveSteps();
  const int resumed = Unpause();
  Set.FetchingMoreBlocks = resumed > 0;
  if (resumed > 0) {
    markPhase("postprocess-unpaused");
  }
  saveSteps();
  return resumed;
}

void TPar2thread::finishRepair(TPar2 &Set, bool WithJobValues, const TRepairOutcome &Outcome) {
  // Every file not known intact is worked out anew from the repaired file;
  // one par2 read back whole after writing it is taken by its name and
  // length with the set's MD5, not read a second time.
  Set.ExtraFiles.clear();
  for (const Tfileinfo &f : Set.Files) {
    if (!f.Intact && findSet(&Set) >= 0) {
      const bool verified = Set.SliceSize > 0 && Outcome.VerifiedFiles.contains(f.Name);
      QueueCheckJob(Set, f.Name, WithJobValues, verified ? f.MD5 : TPar2Digest{});
    }
  }
  if (m_settings.CleanupAfterRepair) {
    m_steps->CleanupAfterRepair(*this, Set);
  }
  m_steps->SetJudged(*this, Set, true);
}

void TPar2thread::reportDamaged(const TPar2 &Set, const QString &Reason) {
  Log(false, Set.SetFileName + QStringLiteral(" cannot be repaired: ") + Reason, 2);
  m_steps->SetJudged(*this, Set, false);
}

void TPar2thread::RedoUnfinishedRepairs() {
  Par2RepairJournal journal(m_ctx.DataDir);
  for (const Par2RepairJournal::Entry &e : journal.Entries()) {
    if (m_terminated) {
      break;
    }
    if (!FileExistsEx(e.SetPath) || redoRepair(e)) {
      journal.Remove(e.SetPath);
    }
  }
  m_currentSet = -1;
}

bool TPar2thread::redoRepair(const Par2RepairJournal::Entry &Entry) {
  // The set as the state file kept it, else one made from the entry.
  TPar2 own;
  TPar2 *set = &own;
  m_currentSet = -1;
  for (size_t i = 0; i < m_sets.size(); ++i) {
    if (m_sets[i]->SetFilePath() == Entry.SetPath) {
      set = m_sets[i].get();
      m_currentSet = int(i);
    }
  }
  if (set == &own) {
    own.Folder = Par2FolderOf(Entry.SetPath);
    own.SetFileName = Par2BaseName(Entry.SetPath);
    own.IndexFileName = Entry.IndexFileName;
    for (const QString &name : Entry.FileNames) {
      Tfileinfo f;
      f.Name = name;
      own.Files.push_back(f);
    }
  }
  // The files par2 was given besides the set's own, where they still are.
  for (const QString &extra : Entry.ExtraFiles) {
    if (Par2PathInFolder(set->Folder, QFileInfo(extra).fileName()) == extra &&
        FileExistsEx(extra) && !set->ExtraFiles.contains(extra)) {
      set->ExtraFiles << extra;
    }
  }
  putBackPar2Backups(*set, [this](const QString &name) {
    Log(false, name + QStringLiteral(" is put back as it was before its repair was cut short"), 1);
  });
  // A backup not put back (a set without its block checksums) may hold the
  // only copy of a damaged file: its blocks count too.
  for (const QString &name : Entry.FileNames) {
    const QString backup = Par2PathInFolder(set->Folder, name + QStringLiteral(".1"));
    if (!backup.isEmpty() && FileExistsEx(backup) && !set->ExtraFiles.contains(backup)) {
      set->ExtraFiles << backup;
    }
  }
  Log(false, QStringLiteral("Repairing ") + set->SetFileName + QStringLiteral(" again"), 0);
  MarkRepairing();
  // The set's collection, for the further volumes the repair may need.
  m_current = TPar2Job{};
  m_current.CollectionId = set->CollectionId;
  m_current.CollectionName = set->CollectionName;
  // Entered again with what par2 is given now.
  Par2RepairJournal(m_ctx.DataDir).Add(journalEntryOf(*set));
  markPhase("postprocess-repair-begin");
  const TRepairOutcome outcome = m_steps->RepairSet(*this, *set);
  noteRepairFailure(set, outcome);
  if (outcome.Success) {
    finishRepair(*set, false, outcome);
    return true;
  }
  if ((outcome.Interrupted && m_terminated) || outcome.NoSpace) {
    return false; // stopped again, or no room yet: the next start tries once more
  }
  if (set != &own && fetchMoreBlocks(*set, outcome)) {
    return true; // the volumes it needs are on their way; their end repairs
  }
  MarkRepairFailed();
  reportDamaged(*set, failureReason(outcome));
  return true;
}
