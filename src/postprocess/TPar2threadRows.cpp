// The row calls of the post-processing thread: each runs on the main thread
// (a synchronised call), keeps the PAR2 list in step with the set, and ends
// with the completion rules that decide what follows a complete set; and the
// state file, written from the rows.
#include "foundation/KeptFiles.h"
#include "foundation/PhaseMarks.h"
#include "postprocess/Par2Names.h"
#include "postprocess/Par2StateFile.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/RarExtract.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"

#include <QFile>

namespace {

std::unique_ptr<TPar2Row> fileRow(const Tfileinfo &File, bool HideComplete) {
  auto row = std::make_unique<TPar2Row>();
  row->RowKind = TPar2Row::FileRow;
  row->Name = File.Name;
  row->Size = File.Length;
  row->Blocks = File.FoundCount;
  row->Needed = File.BlockCount;
  row->Status = File.Intact ? 2 : 1;
  row->Hidden = row->Status == 2 && HideComplete;
  return row;
}

std::unique_ptr<TPar2Row> volumeRow(const Trecblckinfo &Volume) {
  auto row = std::make_unique<TPar2Row>();
  row->RowKind = TPar2Row::VolumeRow;
  row->Name = Volume.Name;
  row->Size = Volume.Size;
  row->Blocks = Volume.BlockCount;
  row->Needed = Volume.DeclaredBlocks;
  row->Status = 3;
  return row;
}

} // namespace

void TPar2thread::copyJobIntoSet(TPar2 &Set) {
  if (!m_current.CollectionName.isEmpty()) {
    Set.CollectionName = m_current.CollectionName;
  }
  // The set keeps its password when the job brings none (one typed in the
  // PAR2 list, or given to the collection's question).
  if (!m_current.Password.isEmpty()) {
    Set.Password = m_current.Password;
  }
  Set.DeleteArchives = m_current.DeleteArchives;
  Set.ExecuteCommand = m_current.ExecuteCommand;
}

void TPar2thread::AddSetRow(bool ActOnExtract) {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  m_extractAfterSync = false;
  Sync([this, set] {
    if (!m_current.CollectionName.isEmpty()) {
      set->CollectionName = m_current.CollectionName;
    }
    auto row = std::make_unique<TPar2Row>();
    row->IsSfv = set->IsSfv;
    row->UnrarState = UnrarStateAfterUnpack(set->UnrarState, m_current.Unpack);
    row->Name = set->SetFileName;
    row->Blocks = set->FoundBlocks + set->RecoveryBlocks;
    row->Needed = set->TotalBlocks;
    row->Finished = set->Finished;
    row->Password = set->Password;
    row->UnrarDir = set->UnrarDir;
    row->Set = set;
    row->Info = Par2SetInfo(*set);
    TPar2Row *setRow = m_ctx.Rows->AppendSetRow(std::move(row));
    for (Tfileinfo &f : set->Files) {
      m_ctx.Rows->AppendChildRow(setRow, fileRow(f, m_settings.HideCompleteFiles));
      setRow->Size += f.Length;
      f.Seen = false;
    }
    for (const Trecblckinfo &v : set->Volumes) {
      m_ctx.Rows->AppendChildRow(setRow, volumeRow(v));
    }
    setRow->Status = set->Status();
    m_ctx.Rows->RowChanged(setRow);
    completionRules(*set, false);
  });
  if (ActOnExtract) {
    runExtractAfterSync();
  } else {
    m_extractAfterSync = false;
  }
}

void TPar2thread::RefreshAfterVolume() {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  m_extractAfterSync = false;
  Sync([this, set] {
    copyJobIntoSet(*set);
    TPar2Row *row = m_ctx.Rows->RowOfSet(set);
    if (!row) {
      return;
    }
    row->Blocks = set->FoundBlocks + set->RecoveryBlocks;
    row->Password = set->Password;
    row->UnrarDir = m_current.UnrarDir;
    row->UnrarState = UnrarStateAfterUnpack(row->UnrarState, m_current.Unpack);
    const size_t shown = row->Children.size() - size_t(row->FileRows);
    for (size_t v = shown; v < set->Volumes.size(); ++v) {
      m_ctx.Rows->AppendChildRow(row, volumeRow(set->Volumes[v]));
    }
    row->Status = KeepRemovalSign(row->Status, set->Status());
    m_ctx.Rows->RowChanged(row);
    completionRules(*set, true);
  });
  runExtractAfterSync();
}

void TPar2thread::RefreshAfterScan() {
  refreshAfterScanRows(false);
}
void TPar2thread::RefreshAfterFastMatch() {
  refreshAfterScanRows(true);
}

void TPar2thread::refreshAfterScanRows(bool FirstOnly) {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  m_extractAfterSync = false;
  Sync([this, set, FirstOnly] {
    copyJobIntoSet(*set);
    TPar2Row *row = m_ctx.Rows->RowOfSet(set);
    if (!row) {
      return;
    }
    bool touched = false;
    for (size_t i = 0; i < set->Files.size() && int(i) < row->FileRows; ++i) {
      Tfileinfo &f = set->Files[i];
      if (!f.Seen) {
        continue;
      }
      f.Seen = false;
      TPar2Row *fr = row->Children[i].get();
      fr->Blocks = f.FoundCount;
      fr->Size = f.Length;
      fr->Status = f.Intact ? 2 : 1;
      fr->Hidden = fr->Status == 2 && m_settings.HideCompleteFiles;
      m_ctx.Rows->RowChanged(fr);
      touched = true;
      if (FirstOnly) {
        break;
      }
    }
    if (!touched) {
      return;
    }
    if (set->IsSfv) {
      qint64 size = 0;
      for (const Tfileinfo &f : set->Files) {
        size += f.Length;
      }
      row->Size = size;
    }
    row->Password = set->Password;
    row->UnrarDir = m_current.UnrarDir;
    row->UnrarState = UnrarStateAfterUnpack(row->UnrarState, m_current.Unpack);
    row->Blocks = set->FoundBlocks + set->RecoveryBlocks;
    row->Status = KeepRemovalSign(row->Status, set->Status());
    m_ctx.Rows->RowChanged(row);
    completionRules(*set, false);
  });
  runExtractAfterSync();
}

void TPar2thread::completionRules(TPar2 &Set, bool Par2FormOnly) {
  TPar2Row *row = m_ctx.Rows->RowOfSet(&Set);
  if (!row) {
    return;
  }
  const bool par2Form = !Set.IsSfv || Par2FormOnly;
  const bool complete =
      par2Form ? (row->Status == 2 || row->Status == ~2) : (row->Status == 1 || row->Status == ~1);
  if (!complete && !m_steps->OnlyUnimportantDamaged(*this, Set)) {
    return;
  }
  if (complete && par2Form && !Set.IsSfv) {
    logPassedCheck(Set);
  }
  // A set still to be extracted keeps its PAR2 files until that succeeded,
  // one whose extraction failed keeps them for good.
  if (m_settings.DeletePar2OfCompleteSets && (row->UnrarState == 0 || row->UnrarState == 3)) {
    deletePar2Files(Set.Folder, Set.SetFileName);
  }
  if (row->UnrarState == 1) {
    m_currentSet = findSet(&Set);
    m_extractAfterSync = true;
  } else if (row->UnrarState == 0 && !row->Finished) {
    // The command runs once per set: later refreshes of a finished set
    // (another volume, the checks after a repair) leave it alone.
    const QString &command = m_current.ExecuteCommand;
    const bool mayRun = complete || m_current.LastOfCollection;
    if (!command.isEmpty() && !mayRun) {
      return; // it runs with the collection's last file
    }
    if (!command.isEmpty()) {
      m_steps->RunUserProgram(*this, command, Set.Folder, Set.CollectionName, row->UnrarDir);
    }
    row->Finished = true;
    m_ctx.Rows->RowChanged(row);
  }
}

void TPar2thread::logPassedCheck(TPar2 &Set) {
  // Once per set, before its extraction, so that the unrar that follows
  // does not seem to have skipped the check.
  if (!Set.CheckPassLogged) {
    Set.CheckPassLogged = true;
    Log(false, Set.SetFileName + QStringLiteral(" Par2 check passed - every file is intact"), 0);
  }
}

void TPar2thread::deletePar2Files(const QString &Folder, const QString &SetFileName) {
  QString base = SetFileName;
  base.chop(qMin<qsizetype>(5, base.size()));
  for (const QString &name : Par2ListFolder(Folder, base + QStringLiteral(".vol*.par2"))) {
    const QString path = Par2PathInFolder(Folder, name);
    if (!path.isEmpty()) {
      RemoveUnlessKept(path);
    }
  }
  const QString path = Par2PathInFolder(Folder, SetFileName);
  if (!path.isEmpty()) {
    RemoveUnlessKept(path);
  }
}

void TPar2thread::runExtractAfterSync() {
  if (!m_extractAfterSync) {
    return;
  }
  m_extractAfterSync = false;
  if (TPar2 *set = CurrentSet()) {
    extractSet(*set);
  }
}

void TPar2thread::extractSet(TPar2 &Set) {
  // Recorded in the state file before it starts and when it ends: a start
  // after a crash takes an extraction cut short up again from its start.
  Set.UnrarState = 2;
  Sync([this, set = &Set] {
    if (TPar2Row *row = m_ctx.Rows ? m_ctx.Rows->RowOfSet(set) : nullptr) {
      row->UnrarState = 2;
      m_ctx.Rows->RowChanged(row);
    }
  });
  saveSteps();
  markPhase("postprocess-extract-begin");
  m_steps->ExtractSet(*this, Set);
  saveStepState();
  if (Set.UnrarState == 3 && m_settings.DeletePar2OfCompleteSets) {
    deletePar2Files(Set.Folder, Set.SetFileName);
  }
  // The extraction may end the collection's post-processing, also one
  // taken up again later (after a password was given).
  m_judged.insert(Set.CollectionId);
  reportWhenEnded(Set.CollectionId);
}

void TPar2thread::saveSteps() {
  if (!m_settings.SavePAR2info) {
    return;
  }
  // The state file first, then the queue: the queue never forgets a file
  // that the state file does not know yet.
  SavePar2Info();
  markPhase("postprocess-queue-save");
  if (!m_steps->SaveQueue(*this)) {
    Log(true, QStringLiteral("The download queue was not saved before the step"), 1);
  }
}

void TPar2thread::saveStepState() {
  if (m_settings.SavePAR2info) {
    SavePar2Info();
  }
}

void TPar2thread::MarkRepairing() {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  Sync([this, set] {
    if (TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
      if (row->Status == 1) {
        row->Status = 3;
      } else if (row->Status == -2) {
        row->Status = -4;
      }
      m_ctx.Rows->RowChanged(row);
    }
  });
}

void TPar2thread::MarkRepairFailed() {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  Sync([this, set] {
    if (TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
      if (row->Status == 3) {
        row->Status = 4;
      } else if (row->Status == -4) {
        row->Status = -5;
      }
      m_ctx.Rows->RowChanged(row);
    }
  });
}

void TPar2thread::MarkRepairWaiting() {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  Sync([this, set] {
    if (TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
      row->Status = KeepRemovalSign(row->Status, set->Status());
      m_ctx.Rows->RowChanged(row);
    }
  });
}

void TPar2thread::ReportProgress(quint8 Percent, quint8 Progress) {
  TPar2 *set = CurrentSet();
  if (!set || !m_ctx.Rows) {
    return;
  }
  Sync([this, set, Percent, Progress] {
    if (TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
      row->Percent = Percent;
      row->Progress = Progress;
      m_ctx.Rows->RowChanged(row);
    }
    if (m_ctx.Indication) {
      m_ctx.Indication->SetProgressPosition(Percent);
    }
  });
}

void TPar2thread::SavePar2Info() {
  Sync([this] {
    std::vector<const TPar2 *> order;
    if (m_ctx.Rows) {
      for (int r = 0; r < m_ctx.Rows->SetRowCount(); ++r) {
        const TPar2Row *row = m_ctx.Rows->SetRowAt(r);
        if (!row->Set || findSet(row->Set) < 0) {
          continue;
        }
        // An extraction that the full disk stopped waits for its step: the
        // next start takes it up again.
        row->Set->UnrarState =
            row->UnrarState == 4 && WaitsForDiskSpace(row->Set->UnrarFailure) ? 1 : row->UnrarState;
        row->Set->Finished = row->Finished;
        row->Set->Password = row->Password;
        row->Set->IsSfv = row->IsSfv;
        order.push_back(row->Set);
      }
    } else {
      for (const auto &set : m_sets) {
        order.push_back(set.get());
      }
    }
    QString error;
    markPhase("postprocess-state-save");
    if (!SavePar2InfoFile(StateFilePath(), order, &error)) {
      LogException(QStringLiteral("par2info.zdk not written: ") + error);
    }
  });
}
