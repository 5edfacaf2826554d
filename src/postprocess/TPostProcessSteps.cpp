/*
 * Carries out the steps the post-processing thread asks for: repairing a set, extracting it,
 * fetching more PAR2 volumes, handling passwords and reporting verdicts. The steps run on the
 * thread that calls them, while rows, indication, download queue and service callbacks are reached
 * through Thread.Sync. Several synced calls fill a local by reference that is read right after, so
 * the code depends on Sync returning only once its function has run. Sets are copied into plain
 * block counts before they go to the queue code. Where the queue or the refund service is absent,
 * the volume steps return a neutral answer and change nothing.
 */
#include "postprocess/TPostProcessSteps.h"

#include "engine/queue/QueueModel.h"
#include "postprocess/ExtractionPlacements.h"
#include "postprocess/Par2Repair.h"
#include "postprocess/Par2VolumeQueue.h"
#include "postprocess/Par2Volumes.h"
#include "postprocess/PostProcessHooks.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/RarExtract.h"
#include "postprocess/RarPasswordProbe.h"
#include "postprocess/RarVolumes.h"
#include "postprocess/RefundRequests.h"
#include "postprocess/TPar2Row.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/UserCommand.h"

#include <QDir>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>

namespace {

// How long a step waits for the download queue to be written before it goes
// on without (a crash then may fetch or decode a file again).
constexpr std::chrono::seconds SaveQueueWait{10};

// Forwards what a repair or an extraction reports to the thread's rows, log
// and busy indication (the main-thread parts through synchronised calls).
class ThreadHooks : public PostProcessHooks {
public:
  ThreadHooks(TPar2thread &thread, TPar2 &set) : m_thread(thread), m_set(set) {}

  void Log(bool detail, const QString &text, quint8 level) override {
    TPar2thread::Log(detail, text, level);
  }
  // The percentage is clamped before it is narrowed to eight bits: 300 would otherwise arrive as
  // 44 and -1 as 255.
  void ReportProgress(int code, int percent) override {
    m_thread.ReportProgress(quint8(std::clamp(percent, 0, 100)), quint8(code));
  }
  // The set and its row both take the new state, since reportWhenEnded reads the row first and
  // falls back to the set only when there is no row. The set is written at once on the calling
  // thread, the row inside the synced call.
  void ReportUnrarState(int state, bool finished, const QString &destination) override {
    m_set.UnrarState = state;
    m_set.Finished = finished;
    TPar2RowModel *rows = m_thread.Rows();
    TPostProcessIndication *indication = m_thread.Indication();
    // With neither rows nor indication there is nothing to show, but the set has its state
    // already.
    if (!rows && !indication) {
      return;
    }
    TPar2 *set = &m_set;
    const bool balloon = m_thread.Settings().TrayBalloon;
    const QString name = m_set.CollectionName;
    m_thread.Sync([rows, indication, set, state, finished, balloon, name, destination] {
      if (TPar2Row *row = rows ? rows->RowOfSet(set) : nullptr) {
        row->UnrarState = state;
        row->Finished = finished;
        rows->RowChanged(row);
      }
      if (indication) {
        indication->ReportUnrarState(state, balloon, name, destination);
      }
    });
  }
  void PauseDownloads() override {
    indicate([](TPostProcessIndication &i, bool) { i.PauseDownloads(); });
  }
  void RestoreDownloads() override {
    indicate([](TPostProcessIndication &i, bool) { i.RestoreDownloads(); });
  }
  void ShowRepairing() override {
    indicate([](TPostProcessIndication &i, bool stays) { i.ShowRepairing(stays); });
  }
  void ShowUnraring() override {
    indicate([](TPostProcessIndication &i, bool stays) { i.ShowUnraring(stays); });
  }
  void ShowIdle() override {
    indicate([](TPostProcessIndication &i, bool) { i.ShowIdle(); });
  }
  bool StopRequested() const override { return m_thread.Terminated(); }

private:
  // Takes a plain function pointer, which works because the callers' lambdas capture nothing. The
  // setting is read here, before the switch of threads, and goes along as a value.
  void indicate(void (*fn)(TPostProcessIndication &, bool)) {
    TPostProcessIndication *indication = m_thread.Indication();
    if (!indication) {
      return;
    }
    const bool stays = m_thread.Settings().TaskIconStays;
    m_thread.Sync([indication, fn, stays] { fn(*indication, stays); });
  }

  // Held by reference, so the hooks must not outlive the thread or the set; RepairSet and
  // ExtractSet keep them on the stack for one run.
  TPar2thread &m_thread;
  TPar2 &m_set;
};

QStringList lowered(const QStringList &list) {
  QStringList out;
  for (const QString &s : list) {
    out << s.toLower();
  }
  return out;
}

// The order of the values must match the fields of Par2VolumeQueue::Job: collection, refund
// eligibility, received bytes.
Par2VolumeQueue::Job jobOf(const TPar2Job &file) {
  return {file.CollectionId, file.RefundEligible, file.ReceivedBytes};
}

} // namespace

// Makes a copy by value, so that synced calls work on fixed counts and not on the live set. The
// last value of a file entry is its damage flag, hence the negated Intact.
Par2SetBlocks TPostProcessSteps::BlocksOf(const TPar2 &Set) {
  Par2SetBlocks blocks;
  blocks.SetFileName = Set.SetFileName;
  blocks.FoundBlocks = Set.FoundBlocks;
  blocks.RecoveryBlocks = Set.RecoveryBlocks;
  blocks.TotalBlocks = Set.TotalBlocks;
  for (const Tfileinfo &f : Set.Files) {
    blocks.Files.append({f.Name, f.FoundCount, f.BlockCount, !f.Intact});
  }
  return blocks;
}

// The lock is held during stop(), so RepairSet cannot clear the pointer and destroy the repair in
// the meantime. Without a running repair the call does nothing.
void TPostProcessSteps::StopRepair() {
  std::lock_guard lock(m_repairLock);
  if (m_repair) {
    m_repair->stop();
  }
}

// Publishes the local repair object in m_repair while it runs, so that StopRepair can reach it,
// then translates the outcome for the thread.
TRepairOutcome TPostProcessSteps::RepairSet(TPar2thread &Thread, TPar2 &Set) {
  ThreadHooks hooks(Thread, Set);
  Par2Repair repair(hooks);
  repair.setResources(Thread.Settings().Par2Threads, Thread.Settings().Par2MemoryMB);
  {
    // Locked only to set the pointer: holding the lock through the repair would make StopRepair
    // wait until the repair was over.
    std::lock_guard lock(m_repairLock);
    m_repair = &repair;
  }
  const Par2Repair::Outcome outcome =
      repair.RepairSet(Thread.Settings().Par2Program, Set.Folder + Set.SetFileName,
                       Thread.Settings().PauseWhileRepairing, Set.ExtraFiles);
  {
    // The pointer must be cleared before this function returns, because the repair it points to is
    // a local.
    std::lock_guard lock(m_repairLock);
    m_repair = nullptr;
  }
  TRepairOutcome out;
  out.Success = outcome.success;
  // Only a repair that really began counts as interrupted: with started false the result is false,
  // even if stopped is set.
  out.Interrupted = outcome.started && (outcome.stopped || outcome.crashed);
  out.NeededBlocks = outcome.neededBlocks;
  out.NoSpace = outcome.noSpace;
  out.VerifiedFiles = outcome.verifiedFiles;
  return out;
}

void TPostProcessSteps::CleanupAfterRepair(TPar2thread &, TPar2 &Set) {
  QStringList names;
  for (const Tfileinfo &f : Set.Files) {
    names << f.Name;
  }
  // A set without an index file name falls back to the name it was loaded under.
  Par2Repair::CleanupAfterRepair(
      Set.Folder, Set.IndexFileName.isEmpty() ? Set.SetFileName : Set.IndexFileName, names);
}

// Gathers settings and job for the extractor, then keeps the reason of a failure in the set.
// DeleteArchives and ExecuteCommand come from the thread's current job, not from the set, so the
// current job must belong to this set when this is called.
void TPostProcessSteps::ExtractSet(TPar2thread &Thread, TPar2 &Set) {
  const TPar2Settings &s = Thread.Settings();
  RarExtractSettings settings;
  settings.RenameExistingFiles = s.RenameExistingFiles;
  settings.OverwriteExistingFiles = s.OverwriteExistingFiles;
  settings.DeleteUnraredFiles = s.DeleteUnraredFiles;
  settings.CreateDirArchiveName = s.CreateDirArchiveName;
  settings.DeleteEmptyFolder = s.DeleteEmptyFolder;
  settings.PauseWhileUnraring = s.PauseWhileUnraring;
  settings.MovePatterns = lowered(s.MovePatterns);
  settings.DeletePatterns = lowered(s.DeletePatterns);
  settings.PlacementsFile = ExtractionPlacements::RecordIn(Thread.DataDir());

  RarExtractJob job;
  job.Folder = Set.Folder;
  job.UnrarDir = Set.UnrarDir;
  job.Password = Set.Password;
  job.CollectionName = Set.CollectionName;
  job.DownloadDir = s.DownloadDir;
  job.DeleteArchives = Thread.CurrentFile().DeleteArchives;
  job.ExecuteCommand = Thread.CurrentFile().ExecuteCommand;
  // The trailing dot ends the name: "movie." matches movie.nfo but not movie2.nfo. The bases are
  // lower case because they are compared with lowered file names.
  QStringList bases{SetBaseName(Set.SetFileName, true) + '.'};
  for (const Tfileinfo &f : Set.Files) {
    job.Files << f.Name;
    if (f.JoinTarget) {
      job.JoinedFiles << f.Name;
    }
    if (IsFirstVolume(f.Name)) {
      bases << ArchiveBaseName(f.Name).toLower() + '.';
    }
  }
  // The clean-up patterns reach the set's files and the files named like
  // its archives or its PAR2 files (movie.nfo beside movie.part01.rar).
  for (const QString &name : QDir(Set.Folder).entryList(QDir::Files)) {
    const QString lower = name.toLower();
    for (const QString &base : std::as_const(bases)) {
      // A base of one character is only the dot left by an empty name and would match names that
      // start with a dot, so it is skipped. Files of the set itself are in job.Files already.
      if (base.size() > 1 && lower.startsWith(base) && !job.Files.contains(name)) {
        job.OtherFiles << name;
        // One matching base is enough; going on could list the same file twice.
        break;
      }
    }
  }
  ThreadHooks hooks(Thread, Set);
  RarExtractor extractor(hooks, settings);
  // A missing or wrong password fails the set like any other fault: the
  // thread goes on with the next collection, nobody is asked here.
  const bool failed = extractor.ExtractSet(job) == RarExtractor::Result::Failed;
  // Any result but a failure clears an older reason. The reason is kept because reportWhenEnded
  // looks in it for a lack of disk space, which keeps the collection open.
  Set.UnrarFailure = failed ? extractor.FailureReason() : QString();
}

// Returns true when the queue was saved or no save service is set, and false when saving failed or
// took longer than SaveQueueWait.
bool TPostProcessSteps::SaveQueue(TPar2thread &Thread) {
  if (!m_services.SaveQueue) {
    return true;
  }
  // The answer may come after the wait gave up: it outlives the wait.
  auto saved = std::make_shared<std::promise<bool>>();
  std::future<bool> result = saved->get_future();
  // The inner callback holds its own share of the promise, so a late answer still has somewhere to
  // go. It may answer only once, as a second set_value throws.
  Thread.Sync([this, saved] { m_services.SaveQueue([saved](bool ok) { saved->set_value(ok); }); });
  // The wait is tested first: get() on a future that is not ready would block without limit.
  return result.wait_for(SaveQueueWait) == std::future_status::ready && result.get();
}

// Looks the collection up again by its id, since it may have left the queue while the question was
// open. A refusal deletes it. An accepted empty answer leaves the password as it is, and a
// collection that was paused before the question stays paused.
void TPostProcessSteps::ApplyPasswordAnswer(QueueModel &Queue, const QString &CollectionId,
                                            bool WasPaused, bool Accepted,
                                            const QString &Password) {
  QueueTreeNode *collection = Queue.FindCollectionById(CollectionId);
  if (!collection) {
    return;
  }
  if (!Accepted) {
    Queue.DeleteCollectionIfPresent(collection);
    return;
  }
  if (!Password.isEmpty()) {
    Queue.SetPassword(collection, Password);
  }
  if (!WasPaused) {
    Queue.PauseResumeCollection(collection, false, false);
  }
}

void TPostProcessSteps::RunUserProgram(TPar2thread &, const QString &Command, const QString &Folder,
                                       const QString &CollectionName, const QString &UnrarDir) {
  ::RunUserProgram(Command, Folder, CollectionName, UnrarDir.isEmpty() ? Folder : UnrarDir);
}

// The name is tested first, so later volumes are never opened by the probe.
bool TPostProcessSteps::IsPasswordProtected(TPar2thread &Thread, const QString &FilePath) {
  return IsFirstVolume(FilePath) && ::IsPasswordProtected(FilePath, Thread.Settings().TempDir);
}

void TPostProcessSteps::ShowPasswordNotice(TPar2thread &Thread) {
  const QString id = Thread.CurrentFile().CollectionId;
  const QString name = Thread.CurrentFile().CollectionName;
  QueueModel *queue = m_services.Queue;
  auto ask = m_services.AskForPassword;
  Thread.Sync([queue, ask, id, name] {
    if (!queue) {
      return;
    }
    QueueTreeNode *collection = queue->FindCollectionById(id);
    if (!collection) {
      return;
    }
    // A false return from PauseForPassword is taken to mean the collection was paused already; the
    // answer then does not resume it.
    const bool wasPaused = !queue->PauseForPassword(collection);
    if (!ask) {
      return;
    }
    // Asked from the main loop once this call has returned, so the thread
    // goes on while the question waits for the user.
    QTimer::singleShot(0, queue, [queue, ask, id, name, wasPaused] {
      // The answer can come long after the question, when the queue may be gone; the guarded
      // pointer is null then and the answer is dropped.
      QPointer<QueueModel> alive(queue);
      ask(name, [alive, id, wasPaused](bool accepted, const QString &password) {
        if (alive) {
          ApplyPasswordAnswer(*alive, id, wasPaused, accepted, password);
        }
      });
    });
  });
}

bool TPostProcessSteps::IsBadlyCreated(TPar2thread &, const TPar2 &Set) {
  return IsBadlyCreatedSet(BlocksOf(Set));
}

// SetBaseName expects a file name, so the suffix is put on the bare name before it is passed in.
void TPostProcessSteps::UnpauseSmallestPar2(TPar2thread &Thread, const QString &LowerBaseName) {
  if (!m_services.Queue || !m_services.Refunds) {
    return;
  }
  const QString id = Thread.CurrentFile().CollectionId;
  Thread.Sync([this, &Thread, id, LowerBaseName] {
    Par2VolumeQueue(*m_services.Queue, *m_services.Refunds, Thread.Queues().Par2Jobs)
        .UnpauseSmallestVolume(id, SetBaseName(LowerBaseName + ".par2", true));
  });
}

bool TPostProcessSteps::OnlyUnimportantDamaged(TPar2thread &Thread, const TPar2 &Set) {
  return ::OnlyUnimportantDamaged(BlocksOf(Set), lowered(Thread.Settings().UnimportantPatterns));
}

// Returns the number of volumes resumed. With 0, endOfCollection reports the set damaged, as no
// further volume will bring a new verdict.
int TPostProcessSteps::HandleNotEnoughBlocks(TPar2thread &Thread, TPar2 &Set) {
  if (!m_services.Queue || !m_services.Refunds) {
    return 0;
  }
  // The largest set held by the thread (equal sizes pass).
  const qint64 size = qint64(Set.TotalBlocks) * Set.SliceSize;
  bool largest = true;
  for (const auto &other : Thread.Sets()) {
    // The strict comparison lets the set pass against itself and against its equals: of sets with
    // 100000, 100000 and 50000 bytes, the first two count as largest.
    if (other && qint64(other->TotalBlocks) * other->SliceSize > size) {
      largest = false;
    }
  }
  const Par2SetBlocks blocks = BlocksOf(Set);
  const Par2VolumeQueue::Job job = jobOf(Thread.CurrentFile());
  int resumed = 0;
  Thread.Sync([this, &Thread, &resumed, blocks, job, largest] {
    resumed = Par2VolumeQueue(*m_services.Queue, *m_services.Refunds, Thread.Queues().Par2Jobs)
                  .UnpauseVolumes(job, blocks, largest);
  });
  return resumed;
}

// Differs from HandleNotEnoughBlocks in that the caller states how many blocks it needs, and set
// sizes play no part.
int TPostProcessSteps::UnpauseMoreBlocks(TPar2thread &Thread, TPar2 &Set, int Needed) {
  if (!m_services.Queue || !m_services.Refunds) {
    return 0;
  }
  const Par2SetBlocks blocks = BlocksOf(Set);
  const Par2VolumeQueue::Job job = jobOf(Thread.CurrentFile());
  int resumed = 0;
  Thread.Sync([this, &Thread, &resumed, blocks, job, Needed] {
    resumed = Par2VolumeQueue(*m_services.Queue, *m_services.Refunds, Thread.Queues().Par2Jobs)
                  .UnpauseMoreBlocks(job, blocks, Needed);
  });
  return resumed;
}

// The answer is the reverse of the queue's: false while a file of that name is still to come.
// Without services or a collection id nothing can be expected, so the name is free.
bool TPostProcessSteps::NameMayBeTaken(TPar2thread &Thread, const QString &CollectionId,
                                       const QString &Name) {
  if (!m_services.Queue || !m_services.Refunds || CollectionId.isEmpty()) {
    return true;
  }
  bool coming = false;
  Thread.Sync([this, &Thread, &coming, CollectionId, Name] {
    coming = Par2VolumeQueue(*m_services.Queue, *m_services.Refunds, Thread.Queues().Par2Jobs)
                 .FileStillComing(CollectionId, Name);
  });
  return !coming;
}

// True holds back the verdict in endOfCollection and the extraction in takeUpSteps, so without a
// queue the answer must be false or neither would ever go on.
bool TPostProcessSteps::CollectionStillComing(TPar2thread &Thread, const QString &CollectionId) {
  if (!m_services.Queue || !m_services.Refunds) {
    return false;
  }
  bool coming = false;
  Thread.Sync([this, &Thread, &coming, CollectionId] {
    coming = Par2VolumeQueue(*m_services.Queue, *m_services.Refunds, Thread.Queues().Par2Jobs)
                 .CollectionStillComing(CollectionId);
  });
  return coming;
}

// Returns what the queue code reports back, and false without services. Slice size and base name
// are copied out first, so the synced call does not touch the set.
bool TPostProcessSteps::RefundWhenBeyondRepair(TPar2thread &Thread, const TPar2 &Set,
                                               qint64 Missing) {
  if (!m_services.Queue || !m_services.Refunds) {
    return false;
  }
  // The index base for every use: a set loaded from a volume counts its
  // queued siblings too.
  const QString base = SetBaseName(Set.SetFileName, true);
  const qint64 slice = Set.SliceSize;
  const Par2VolumeQueue::Job job = jobOf(Thread.CurrentFile());
  bool paused = false;
  Thread.Sync([this, &Thread, &paused, job, base, slice, Missing] {
    paused = Par2VolumeQueue(*m_services.Queue, *m_services.Refunds, Thread.Queues().Par2Jobs)
                 .RefundWhenBeyondRepair(job, base, slice, Missing);
  });
  return paused;
}

// Repaired is also true for sets that were whole from the start or lack only unimportant files, as
// endOfCollection passes it. A set without a collection id is not reported, since the service
// identifies it by that id.
void TPostProcessSteps::SetJudged(TPar2thread &Thread, const TPar2 &Set, bool Repaired) {
  if (!m_services.SetJudged || Set.CollectionId.isEmpty()) {
    return;
  }
  QStringList files;
  for (const Tfileinfo &f : Set.Files) {
    files << f.Name;
  }
  Thread.Sync([this, id = Set.CollectionId, Repaired, files] {
    m_services.SetJudged(id, Repaired, files);
  });
}

void TPostProcessSteps::CollectionEnded(TPar2thread &Thread, const QString &CollectionId,
                                        bool Well) {
  if (m_services.CollectionEnded) {
    // The id may be captured by reference only because Sync finishes before this call returns.
    Thread.Sync([this, &CollectionId, Well] { m_services.CollectionEnded(CollectionId, Well); });
  }
}
