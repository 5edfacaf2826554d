#include "postprocess/TPar2thread.h"

#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/FileProbes.h"
#include "foundation/KeptFiles.h"
#include "foundation/Log.h"
#include "foundation/PhaseMarks.h"
#include "foundation/Stream.h"
#include "postprocess/Par2Names.h"
#include "postprocess/Par2PacketReader.h"
#include "postprocess/Par2RepairJournal.h"
#include "postprocess/Par2StateFile.h"
#include "postprocess/Par2ThreadServices.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/PostProcessSteps.h"
#include "postprocess/RarExtract.h"
#include "postprocess/RarVolumes.h"
#include "postprocess/TPar2RowModel.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMetaObject>

#include <climits>
#include <utility>

namespace {

// A new file's job that names an SFV index (no PAR2 index came with it): the
// job loads it as a set of its own.
bool isSfvIndexJob(const TPar2Job &Job, const QString &Path) {
  return Job.NoPar2Index && Path.endsWith(QLatin1String(".sfv"), Qt::CaseInsensitive);
}

// Whether ProcessJob hands the job's file (Path, with single slashes) to
// MatchDataFile when it is there.
bool matchesDataFile(const TPar2Job &Job, const QString &Path) {
  return Par2FileKind(Path) > 1 && Job.Kind == TPar2Job::NewFile && !isSfvIndexJob(Job, Path);
}

Par2RepairJournal::Entry journalEntryOf(const TPar2 &Set) {
  Par2RepairJournal::Entry e;
  e.SetPath = Set.SetFilePath();
  e.IndexFileName = Set.IndexFileName.isEmpty() ? Set.SetFileName : Set.IndexFileName;
  for (const Tfileinfo &f : Set.Files) {
    e.FileNames << f.Name;
  }
  return e;
}

} // namespace

TPar2thread::TPar2thread(Context Ctx, Par2Queues &Queues, QObject *Parent)
    : QThread(Parent), m_ctx(Ctx), m_queues(Queues) {
  if (m_ctx.Steps) {
    m_steps = m_ctx.Steps;
  } else {
    m_ownSteps = std::make_unique<TNoPostProcessSteps>();
    m_steps = m_ownSteps.get();
  }
}

TPar2thread::~TPar2thread() = default;

void TPar2thread::Terminate() {
  m_terminated = true;
  m_queues.Par2Jobs.wake(); // an idle pass ends its wait at once
}

TPar2 *TPar2thread::CurrentSet() const {
  return m_currentSet >= 0 && m_currentSet < int(m_sets.size()) ? m_sets[size_t(m_currentSet)].get()
                                                                : nullptr;
}

void TPar2thread::Sync(const std::function<void()> &Fn) {
  QObject *main = m_ctx.MainObject;
  if (!main || QThread::currentThread() == main->thread()) {
    Fn();
    return;
  }
  QMetaObject::invokeMethod(main, Fn, Qt::BlockingQueuedConnection);
}

void TPar2thread::Log(bool Detail, const QString &Text, quint8 Level) {
  logWithTag(LogTagPar2, Detail, Text, Level);
}

void TPar2thread::LogException(const QString &Message) {
  const QString folder = m_ctx.DataDir + QStringLiteral("log");
  QDir().mkpath(folder);
  QFile file(folder + QStringLiteral("/par2_exception.txt"));
  const QByteArray line = (QLatin1Char('[') + QDateTime::currentDateTime().toString() +
                           QStringLiteral("] ") + Message + QStringLiteral("\r\n"))
                              .toUtf8();
  if (!file.open(QIODevice::Append) || file.write(line) != line.size()) {
    Log(false, QStringLiteral("Error while writing log file"), 2);
  }
}

QString TPar2thread::StateFilePath() const {
  return Par2InfoPath(m_ctx.DataDir);
}

int TPar2thread::findSet(const TPar2 *Set) const {
  for (size_t i = 0; i < m_sets.size(); ++i) {
    if (m_sets[i].get() == Set) {
      return int(i);
    }
  }
  return -1;
}

int TPar2thread::findSetById(const TPar2Digest &Id, const QString &Folder) const {
  // The folder counts too: the same posting downloaded again into another
  // folder is another set, not more volumes of the old one.
  for (size_t i = 0; i < m_sets.size(); ++i) {
    if (m_sets[i]->SetId == Id && m_sets[i]->Folder == Folder) {
      return int(i);
    }
  }
  return -1;
}

int TPar2thread::addSet(std::unique_ptr<TPar2> Set) {
  Set->MayTakeName = [this, set = Set.get()](const QString &Name) {
    return m_steps->NameMayBeTaken(*this, set->CollectionId, Name);
  };
  m_sets.push_back(std::move(Set));
  emit setsChanged();
  return int(m_sets.size()) - 1;
}

void TPar2thread::removeSet(int Index) {
  if (Index >= 0 && Index < int(m_sets.size())) {
    m_sets.erase(m_sets.begin() + Index);
    if (m_currentSet == Index) {
      m_currentSet = -1;
    } else if (m_currentSet > Index) {
      --m_currentSet;
    }
    emit setsChanged();
  }
}

// --- Settings and the idle flag ---

void TPar2thread::ReadSettings() {
  Sync([this] {
    m_settings = m_ctx.Settings ? m_ctx.Settings() : TPar2Settings{};
    m_idleCopy = Par2ThreadIdle;
  });
}

void TPar2thread::setIdle(bool Idle) {
  Sync([this, Idle] {
    Par2ThreadIdle = Idle;
    m_idleCopy = Idle;
  });
  if (Idle) {
    emit idle();
  }
}

void TPar2thread::refreshBeforeItem() {
  ReadSettings();
  if (m_idleCopy) {
    setIdle(false);
  }
}

// --- The loop ---

void TPar2thread::run() {
  m_done = false;
  ReadSettings();
  if (m_settings.SavePAR2info) {
    ReadPar2Info();
  }
  while (!m_terminated) {
    const bool worked = RunPass();
    if (m_terminated) {
      break;
    }
    if (!worked && !m_idleCopy) {
      setIdle(true);
    }
    if (!worked) {
      // A job, a command of the list or Terminate() ends the wait at once;
      // the time-out only bounds a wait that nothing ends.
      m_queues.Par2Jobs.waitUntil(std::chrono::minutes(1), [this] {
        return m_terminated || m_queues.CommandsQueued.exchange(false);
      });
    }
  }
  // Jobs queued until now are still processed; commands stop at once. The
  // state is saved before them and after each: the shut-down waits for them
  // only so long, and a wait given up then loses only the job under way.
  const auto saveState = [this] {
    if (m_settings.SavePAR2info) {
      SavePar2Info();
    }
  };
  saveState();
  while (auto job = m_queues.Par2Jobs.takeFirst()) {
    try {
      refreshBeforeItem();
      ProcessJob(*job);
    } catch (const std::exception &e) {
      LogException(QString::fromUtf8(e.what()));
    }
    saveState();
  }
  m_sets.clear();
  m_done = true;
}

bool TPar2thread::RunPass() {
  bool worked = false;
  try {
    while (!m_terminated) {
      if (m_queues.Par2Commands.isEmpty()) {
        break;
      }
      refreshBeforeItem();
      const auto command = m_queues.Par2Commands.takeFirst();
      if (!command) {
        break;
      }
      worked = true;
      if (*command) {
        ProcessCommand(**command);
      }
    }
    while (!m_queues.Par2Jobs.isEmpty()) {
      refreshBeforeItem();
      const auto job = m_queues.Par2Jobs.takeFirst();
      if (!job) {
        break;
      }
      worked = true;
      markPhase("par2-job-begin");
      ProcessJob(*job);
      markPhase("par2-job-end");
    }
  } catch (const std::exception &e) {
    // The item is lost (it left its list); the rest waits for the next pass.
    LogException(QString::fromUtf8(e.what()));
    worked = true;
  }
  return worked;
}

// --- Commands ---

void TPar2thread::ProcessCommand(const TPar2Command &Command) {
  if (Command.Command == TPar2Command::MoveFolder && Command.FolderMove) {
    moveFolder(*Command.FolderMove);
    return;
  }
  if (Command.Command == TPar2Command::TakeUpSteps) {
    takeUpSteps();
    return;
  }
  m_currentSet = findSet(Command.Par2Set);
  TPar2 *set = CurrentSet();
  if (!set) {
    return; // the set is gone: nothing to act on
  }
  switch (Command.Command) {
  case TPar2Command::Delete:
    Sync([this, set] {
      if (m_ctx.Rows) {
        if (TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
          m_ctx.Rows->RemoveSetRow(row);
        }
      }
    });
    removeSet(m_currentSet);
    break;
  case TPar2Command::Repair:
    if (!set->IsSfv) {
      Log(false, QStringLiteral("Repairing ") + set->SetFileName, 0);
      MarkRepairing();
      repairCurrentSet(false);
    }
    break;
  case TPar2Command::Unrar:
    m_current.DeleteArchives = set->DeleteArchives;
    m_current.ExecuteCommand = set->ExecuteCommand;
    extractSet(*set);
    break;
  case TPar2Command::SetUnrarFolder:
    Sync([this, set] {
      if (m_ctx.Rows) {
        if (const TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
          set->UnrarDir = row->UnrarDir;
        }
      }
    });
    break;
  case TPar2Command::SetPassword:
    Sync([this, set] {
      if (m_ctx.Rows) {
        if (const TPar2Row *row = m_ctx.Rows->RowOfSet(set)) {
          set->Password = row->Password;
        }
      }
    });
    break;
  default:
    break;
  }
}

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
      finishRepair(*set, WithJobValues);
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
  reportDamaged(*set, outcome.NeededBlocks > 0
                          ? QStringLiteral("%1 more recovery blocks needed, none left to fetch")
                                .arg(outcome.NeededBlocks)
                          : QStringLiteral("the par2 program could not repair it"));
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

void TPar2thread::finishRepair(TPar2 &Set, bool WithJobValues) {
  // Every file not known intact is worked out anew from the repaired file.
  Set.ExtraFiles.clear();
  for (const Tfileinfo &f : Set.Files) {
    if (!f.Intact && findSet(&Set) >= 0) {
      QueueCheckJob(Set, f.Name, WithJobValues);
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
  // A repair cut short may have left a damaged file only as par2's backup:
  // its blocks count too.
  for (const QString &name : Entry.FileNames) {
    const QString backup = Par2PathInFolder(set->Folder, name + QStringLiteral(".1"));
    if (!backup.isEmpty() && FileExistsEx(backup) && !set->ExtraFiles.contains(backup)) {
      set->ExtraFiles << backup;
    }
  }
  Log(false, QStringLiteral("Repairing ") + set->SetFileName + QStringLiteral(" again"), 0);
  MarkRepairing();
  m_current = TPar2Job{};
  markPhase("postprocess-repair-begin");
  const TRepairOutcome outcome = m_steps->RepairSet(*this, *set);
  noteRepairFailure(set, outcome);
  if (outcome.Success) {
    finishRepair(*set, false);
    return true;
  }
  if ((outcome.Interrupted && m_terminated) || outcome.NoSpace) {
    return false; // stopped again, or no room yet: the next start tries once more
  }
  if (set != &own && fetchMoreBlocks(*set, outcome)) {
    return true; // the volumes it needs are on their way; their end repairs
  }
  MarkRepairFailed();
  reportDamaged(*set, QStringLiteral("the par2 program could not repair it"));
  return true;
}

// --- Jobs ---

void TPar2thread::ProcessJob(const TPar2Job &Job) {
  m_currentJob = Job;
  m_current = Job;
  m_currentSet = -1;
  QString &path = m_current.FilePath;
  path = CollapseSlashes(path);
  const int kind = Par2FileKind(path);
  // The decoder's work file is a file still being written: it says nothing
  // of the set yet (it is handed over under its own name when complete).
  if (FileExistsEx(path) && !Par2IsWorkFile(path)) {
    if (IsRarFile(path) && m_steps->IsPasswordProtected(*this, path)) {
      if (m_current.Password.isEmpty()) {
        m_steps->ShowPasswordNotice(*this);
      }
      m_current.RefundEligible = false;
    }
    if (kind <= 1) {
      processPar2File(kind);
    } else if (matchesDataFile(m_current, path)) {
      MatchDataFile(path);
    } else if (m_current.Kind == TPar2Job::NewFile && isSfvIndexJob(m_current, path)) {
      loadSfvIndex(path);
    } else if (m_current.Kind == TPar2Job::CheckAgain) {
      for (size_t i = 0; i < m_sets.size(); ++i) {
        TPar2 &set = *m_sets[i];
        if (Par2DigestHex(set.SetId) != m_current.CollectionId) {
          continue;
        }
        try {
          m_lastResult = TPar2LoadResult{};
          set.ScanFile(path, m_lastResult);
          m_lastResult.SetIndex = int(i);
          if (set.AllIntact()) {
            set.ReleaseScanIndex(); // the checks after a repair are over
          }
          if (m_lastResult.Success) {
            m_currentSet = int(i);
            RefreshAfterScan();
            break;
          }
        } catch (const std::exception &e) {
          Log(false, QStringLiteral("Exception ") + QString::fromUtf8(e.what()), 2);
        }
      }
    }
  }
  endOfCollection();
}

void TPar2thread::processPar2File(int) {
  const QString &path = m_current.FilePath;
  TPar2Digest id{};
  if (!ReadPar2SetId(path, id)) {
    MatchDataFile(path);
    return;
  }
  const QString folder = Par2FolderOf(path);
  const int known = findSetById(id, folder);
  if (known >= 0) {
    m_lastResult = TPar2LoadResult{};
    m_sets[size_t(known)]->LoadRecoveryVolume(path, m_lastResult);
    m_lastResult.SetIndex = known;
    if (m_lastResult.Success) {
      AdoptJob(known, true);
      RefreshAfterVolume();
    }
    if (m_settings.PauseCollonUnrecoverable) {
      CheckUnrecoverable();
    }
    return;
  }
  auto fresh = std::make_unique<TPar2>();
  TPar2LoadResult result;
  fresh->LoadPar2File(path, result);
  if (result.Success) {
    const int index = addSet(std::move(fresh));
    result.SetIndex = index;
    m_lastResult = result;
    m_currentSet = index;
    TPar2 &set = *m_sets[size_t(index)];
    if (m_steps->IsBadlyCreated(*this, set)) {
      Log(true,
          set.SetFileName + QStringLiteral(" - badly created par2 file found. Trying to unpause "
                                           "smallest PAR2 file for that set."),
          1);
      QString base = set.SetFileName.toLower();
      if (base.endsWith(QLatin1String(".par2"))) {
        base.chop(5);
      }
      removeSet(index);
      m_steps->UnpauseSmallestPar2(*this, base);
      return;
    }
    AdoptJob(index, true);
    AddSetRow();
    collectSetFiles(index);
    saveSteps(); // a new set: its verification is a step of its own
    if (m_settings.PauseCollonUnrecoverable) {
      CheckUnrecoverable();
    }
    return;
  }
  Log(true, path + QStringLiteral(" - unable to load par2 set!"), 2);
  if (!fresh->RejectReason().isEmpty()) {
    Log(true, path + QStringLiteral(" - ") + fresh->RejectReason(), 2);
  }
  fresh.reset();
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (set.Folder != folder) {
      continue;
    }
    m_lastResult = TPar2LoadResult{};
    set.ScanFile(path, m_lastResult);
    m_lastResult.SetIndex = int(i);
    if (m_lastResult.Success) {
      AdoptJob(int(i), true);
      RefreshAfterScan();
      break;
    }
    if (m_settings.PauseCollonUnrecoverable) {
      CheckUnrecoverable();
    }
  }
}

void TPar2thread::collectSetFiles(int SetIndex) {
  TPar2 &set = *m_sets[size_t(SetIndex)];
  m_seenNames = QStringList{Par2BaseName(m_current.FilePath).toLower()};
  // Files decoded before the set came are matched by their digests, as if
  // the set had been there; only the others are read again by a check job.
  bool matched = false;
  // Files decoded but not yet through the queue: their own jobs match them.
  const QSet<QString> waiting = waitingFilesOf(set);
  auto take = [&](const QString &name) {
    const QString lower = name.toLower();
    if (m_seenNames.contains(lower) || IsFileInUse(set.Folder + name) ||
        waiting.contains(set.Folder + name)) {
      return;
    }
    m_seenNames << lower;
    if (matchByDigest(set, set.Folder + name)) {
      matched = true;
      return;
    }
    QueueCheckJob(set, name, true);
  };
  for (const Tfileinfo &f : set.Files) {
    const QString actual = Par2FindInFolder(set.Folder, f.Name);
    if (!actual.isEmpty()) {
      take(Par2BaseName(actual));
    }
    for (const QString &piece : Par2ListFolder(set.Folder, f.Name + QStringLiteral(".???"))) {
      take(piece);
    }
  }
  QString base = set.IndexFileName;
  base.chop(qMin<qsizetype>(5, base.size()));
  for (const QString &volume : Par2ListFolder(set.Folder, base + QStringLiteral(".vol*.par2"))) {
    take(volume);
  }
  // Files of the set under other names: probed by their first 16 KB only.
  for (const QString &name : Par2ListFolder(set.Folder, QStringLiteral("*"))) {
    if (m_seenNames.contains(name.toLower()) || IsFileInUse(set.Folder + name) ||
        waiting.contains(set.Folder + name)) {
      continue;
    }
    if (matchByDigest(set, set.Folder + name)) {
      matched = true;
    } else if (HasFirst16KMD5(SetIndex, MD5OfFirst16K(set.Folder + name))) {
      QueueCheckJob(set, name, true);
    }
  }
  m_seenNames.clear();
  if (matched) {
    m_currentSet = SetIndex;
    RefreshAfterScan();
  }
}

void TPar2thread::loadSfvIndex(const QString &Path) {
  auto set = std::make_unique<TPar2>();
  if (!set->LoadSfvFile(Path)) {
    Log(true, Path + QStringLiteral(" - unable to load sfv!"), 2);
    return;
  }
  const int index = addSet(std::move(set));
  m_currentSet = index;
  m_lastResult = TPar2LoadResult{0, 0, index, true};
  AdoptJob(index, true);
  AddSetRow();
  TPar2 &sfv = *m_sets[size_t(index)];
  bool matched = false;
  for (const Tfileinfo &f : sfv.Files) {
    const QString actual = Par2FindInFolder(sfv.Folder, f.Name);
    if (!actual.isEmpty() && !IsFileInUse(actual)) {
      if (matchByDigest(sfv, actual)) {
        matched = true;
      } else {
        QueueCheckJob(sfv, Par2BaseName(actual), true);
      }
    }
    for (const QString &piece : Par2ListFolder(sfv.Folder, f.Name + QStringLiteral(".???"))) {
      if (!IsFileInUse(sfv.Folder + piece)) {
        QueueCheckJob(sfv, piece, true);
      }
    }
  }
  if (matched) {
    m_currentSet = index;
    RefreshAfterScan();
  }
  if (m_settings.PauseCollonUnrecoverable) {
    CheckUnrecoverable();
  }
}

QSet<QString> TPar2thread::waitingFilesOf(const TPar2 &Set) const {
  // Names only (no disk access) while the queue is held.
  return m_queues.Par2Jobs.withLock([&](const std::deque<TPar2Job> &jobs) {
    QSet<QString> paths;
    for (const TPar2Job &job : jobs) {
      if (job.FilePath.isEmpty() ||
          (job.CollectionName != Set.CollectionName && job.CollectionId != Set.CollectionId)) {
        continue;
      }
      const QString path = CollapseSlashes(job.FilePath);
      if (matchesDataFile(job, path)) {
        paths.insert(path);
      }
    }
    return paths;
  });
}

bool TPar2thread::matchByDigest(TPar2 &Set, const QString &Path) {
  const std::optional<DecodedDigests::Entry> digest = m_decodedDigests.take(Path, Set.CollectionId);
  if (!digest) {
    return false;
  }
  // The steps a decoded file takes when its set is known (MatchDataFile).
  bool intact = false;
  int marked = 0;
  if (Set.IsSfv) {
    if (digest->CRC32) {
      marked = Set.MarkFileByNameAndCRC(*digest->CRC32, Path, &intact);
    }
  } else {
    marked = Set.MarkFileByNameAndMD5(digest->MD5, Path, &intact);
    if (marked == 0 && !intact) {
      marked = Set.MarkFileByMD5(digest->MD5, Path, &intact);
    }
  }
  return marked > 0 || intact;
}

void TPar2thread::MatchDataFile(const QString &FilePath) {
  const QString folder = Par2FolderOf(FilePath);
  auto belongs = [this](const TPar2 &set) {
    return set.CollectionName == m_current.CollectionName ||
           set.CollectionId == m_current.CollectionId;
  };
  auto fastMatched = [this](int index) {
    AdoptJob(index, false);
    RefreshAfterFastMatch();
  };
  // A match counts when it marked blocks or made a file intact (a file
  // whose blocks were all found elsewhere before).
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (!belongs(set)) {
      continue;
    }
    int marked = 0;
    bool intact = false;
    if (set.IsSfv && m_current.CRC32) {
      marked = set.MarkFileByNameAndCRC(*m_current.CRC32, FilePath, &intact);
    } else {
      marked = set.MarkFileByNameAndMD5(m_current.FileMD5, FilePath, &intact);
    }
    if (marked > 0 || intact) {
      fastMatched(int(i));
      return;
    }
  }
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    bool intact = false;
    if (belongs(set) && !set.IsSfv &&
        (set.MarkFileByMD5(m_current.FileMD5, FilePath, &intact) > 0 || intact)) {
      fastMatched(int(i));
      return;
    }
  }
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    bool intact = false;
    if (!set.IsSfv && set.Folder == folder &&
        (set.MarkFileByMD5(m_current.FileMD5, FilePath, &intact) > 0 || intact)) {
      fastMatched(int(i));
      return;
    }
  }
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (!belongs(set)) {
      continue;
    }
    m_lastResult = TPar2LoadResult{};
    set.ScanFile(FilePath, m_lastResult);
    m_lastResult.SetIndex = int(i);
    if (m_lastResult.Success) {
      AdoptJob(int(i), false);
      RefreshAfterScan();
      if (m_settings.PauseCollonUnrecoverable) {
        CheckUnrecoverable();
      }
      return;
    }
  }
  // No set took it: a set of its collection that comes later matches it by
  // this digest instead of reading it again.
  if (!Par2DigestIsZero(m_current.FileMD5) && !m_current.CollectionId.isEmpty()) {
    m_decodedDigests.remember(FilePath,
                              {m_current.CollectionId, m_current.FileMD5, m_current.CRC32});
  }
  if (!m_settings.PauseCollonUnrecoverable) {
    return;
  }
  const QString name = Par2BaseName(FilePath);
  for (size_t i = 0; i < m_sets.size(); ++i) {
    TPar2 &set = *m_sets[i];
    if (!belongs(set)) {
      continue;
    }
    for (Tfileinfo &f : set.Files) {
      // A name whose blocks were found already (a job queued twice) is not
      // missing.
      if (f.Name.compare(name, Qt::CaseInsensitive) == 0 && f.FoundCount == 0) {
        f.Missing = true;
        m_lastResult = TPar2LoadResult{0, f.BlockCount, int(i), false};
        m_currentSet = int(i);
        CheckUnrecoverable();
        return;
      }
    }
  }
}

void TPar2thread::AdoptJob(int SetIndex, bool NameOnlyWhenGiven) {
  m_currentSet = SetIndex;
  // A check job reads a file of the set again and carries the set's id, not
  // a collection's: the set stays with its collection and its choices.
  if (m_current.Kind == TPar2Job::CheckAgain) {
    return;
  }
  TPar2 &set = *m_sets[size_t(SetIndex)];
  set.CollectionId = m_current.CollectionId;
  // A job without a password keeps the set's (typed in the PAR2 list, or
  // given when the collection was asked for one).
  if (!m_current.Password.isEmpty()) {
    set.Password = m_current.Password;
  }
  set.DeleteArchives = m_current.DeleteArchives;
  set.ExecuteCommand = m_current.ExecuteCommand;
  set.UnrarDir = m_current.UnrarDir;
  if (!NameOnlyWhenGiven || !m_current.CollectionName.isEmpty()) {
    set.CollectionName = m_current.CollectionName;
  }
}

int TPar2thread::MissingBlocks(int SetIndex) const {
  if (SetIndex < 0 || SetIndex >= int(m_sets.size())) {
    return 0;
  }
  const TPar2 &set = *m_sets[size_t(SetIndex)];
  qint64 missing = 0;
  for (const Tfileinfo &f : set.Files) {
    if (f.Missing) {
      missing += f.BlockCount;
    } else if (f.FoundCount > 0 && f.FoundCount < f.BlockCount) {
      // A file joined from split pieces fills up piece by piece: its blocks
      // are still coming until the collection has nothing left to fetch.
      if (!f.JoinTarget || m_current.LastOfCollection) {
        missing += f.BlockCount - f.FoundCount;
      }
    }
  }
  for (const Trecblckinfo &v : set.Volumes) {
    missing -= v.BlockCount;
  }
  return int(qBound<qint64>(qint64(INT_MIN), missing, qint64(INT_MAX)));
}

void TPar2thread::CheckUnrecoverable() {
  // A check job reads a file of a set again; the set's collection is judged
  // by its own jobs.
  if (m_current.Kind == TPar2Job::CheckAgain) {
    return;
  }
  if (m_lastResult.Success &&
      !(m_lastResult.Blocks > 0 && m_lastResult.Blocks > m_lastResult.Added)) {
    return;
  }
  const int index = m_lastResult.SetIndex;
  if (index < 0 || index >= int(m_sets.size())) {
    return;
  }
  // Files of the set still queued for checking may hold the blocks: the
  // count is judged once they are in.
  if (jobsWaitFor({Par2DigestHex(m_sets[size_t(index)]->SetId)})) {
    return;
  }
  if (const int missing = MissingBlocks(index); missing > 0) {
    m_steps->RefundWhenBeyondRepair(*this, *m_sets[size_t(index)], missing);
  }
}

void TPar2thread::QueueCheckJob(const TPar2 &Set, const QString &Name, bool WithJobValues) {
  const QString path = Par2PathInFolder(Set.Folder, Name);
  if (path.isEmpty() || Par2IsWorkFile(path) || !FileExistsEx(path) || IsFileInUse(path)) {
    return;
  }
  TPar2Job job;
  job.FilePath = path;
  job.CollectionId = Par2DigestHex(Set.SetId);
  job.Kind = TPar2Job::CheckAgain;
  job.Unpack = TPar2Job::KeepRowChoice;
  job.Password = Set.Password;
  job.UnrarDir = Set.UnrarDir;
  if (WithJobValues) {
    job.DeleteArchives = m_current.DeleteArchives;
    job.ExecuteCommand = m_current.ExecuteCommand;
  }
  m_queues.Par2Jobs.push(std::move(job));
}

TPar2Digest TPar2thread::MD5OfFirst16K(const QString &FilePath) {
  QFile file(FilePath);
  if (!file.open(QIODevice::ReadOnly)) {
    return TPar2Digest{};
  }
  const QByteArray head = file.read(16384);
  return Par2Md5(head.constData(), size_t(head.size()));
}

bool TPar2thread::HasFirst16KMD5(int SetIndex, const TPar2Digest &Digest) const {
  if (SetIndex < 0 || SetIndex >= int(m_sets.size()) || Par2DigestIsZero(Digest)) {
    return false;
  }
  for (const Tfileinfo &f : m_sets[size_t(SetIndex)]->Files) {
    if (f.MD5First16K == Digest) {
      return true;
    }
  }
  return false;
}

// --- The state file ---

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
    if ((s.UnrarState == 1 || s.UnrarState == 2) && holdsArchives(s)) {
      // Taken up once the saved queue is in (TakeUpSteps): what it still
      // holds of the collection comes first.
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
  if (CutShort) {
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
