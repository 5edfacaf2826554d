#pragma once

#include "foundation/Par2Settings.h"
#include "postprocess/DecodedDigests.h"
#include "postprocess/Par2Queues.h"
#include "postprocess/Par2RepairJournal.h"
#include "postprocess/TPar2.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IPostProcessSteps;
struct TRepairOutcome;
class TPar2RowModel;
class TPostProcessIndication;

// The post-processing thread. It takes jobs (one file each: a decoded file,
// a file dropped on the PAR2 list, or a file it queues itself for checking
// again) from its Par2Jobs and commands of the PAR2 list from its Par2Commands,
// finds or creates the verification set of each file, marks the blocks the
// file supplies, and at the end of a collection judges what follows.
// Repair, extraction and further volumes go through IPostProcessSteps.
// Everything that touches the rows, the settings or the queue runs on the
// main thread through Sync(), while this thread waits.
class TPar2thread : public QThread {
  Q_OBJECT
public:
  struct Context {
    QObject *MainObject = nullptr; // synchronised calls run on its thread
    TPar2RowModel *Rows = nullptr; // the PAR2 list (main thread)
    // Copies the settings from the settings record; called on the main
    // thread before every command and every job (null: the defaults).
    std::function<TPar2Settings()> Settings;
    QString DataDir;                              // with trailing '/'
    IPostProcessSteps *Steps = nullptr;           // null: TNoPostProcessSteps
    TPostProcessIndication *Indication = nullptr; // may be null
  };

  // Queues: the thread's work; it must outlive the thread.
  TPar2thread(Context Ctx, Par2Queues &Queues, QObject *Parent = nullptr);
  ~TPar2thread() override;

  // Asks the thread to end: queued jobs are still processed, commands stop.
  void Terminate();
  bool Terminated() const { return m_terminated; }
  // The body has ended (the shut-down's Par2ThreadDone).
  bool isDone() const { return m_done; }

  // --- State that the steps of repair and extraction use (this thread) ---
  // The job being processed, as the thread has adjusted it.
  TPar2Job &CurrentFile() { return m_current; }
  Par2Queues &Queues() const { return m_queues; }
  const TPar2Settings &Settings() const { return m_settings; }
  // The data folder (with its trailing '/'; empty: none, nothing is kept).
  const QString &DataDir() const { return m_ctx.DataDir; }
  int CurrentSetIndex() const { return m_currentSet; }
  TPar2 *CurrentSet() const;
  const std::vector<std::unique_ptr<TPar2>> &Sets() const { return m_sets; }
  TPar2RowModel *Rows() const { return m_ctx.Rows; }
  TPostProcessIndication *Indication() const { return m_ctx.Indication; }

  // Runs Fn on the main thread and waits (directly when already there).
  void Sync(const std::function<void()> &Fn);
  // One log entry with the tag "PAR2&Unrar".
  static void Log(bool Detail, const QString &Text, quint8 Level);
  // Appends "[date time] Message" to log/par2_exception.txt.
  void LogException(const QString &Message);

  // Queues a check job (kind 1) for Name in the set's folder, when the file
  // exists and is not in use; WithJobValues takes the current job's delete
  // choice and command. A known WholeMD5 (the set's own digest of a file
  // par2 verified after its repair) matches the file by name and length
  // instead of reading it again.
  void QueueCheckJob(const TPar2 &Set, const QString &Name, bool WithJobValues,
                     const TPar2Digest &WholeMD5 = {});
  void AdoptJob(int SetIndex, bool NameOnlyWhenGiven);
  int MissingBlocks(int SetIndex) const;
  void CheckUnrecoverable();

  // Row calls (they make their own synchronised call).
  void AddSetRow(bool ActOnExtract = true);
  void RefreshAfterVolume();
  void RefreshAfterScan();
  void RefreshAfterFastMatch();
  void MarkRepairing();
  void MarkRepairFailed();
  // A repair that waits for more volumes: the row shows the set's counts
  // again.
  void MarkRepairWaiting();
  void ReportProgress(quint8 Percent, quint8 Progress);

  // --- The loop, callable directly by tests (then Sync runs in place) ---
  void ReadSettings();
  void ReadPar2Info();
  void SavePar2Info();
  // One pass: every queued command, then every queued job. True when it did
  // any work.
  bool RunPass();
  void ProcessJob(const TPar2Job &Job);
  void ProcessCommand(const TPar2Command &Command);
  void MatchDataFile(const QString &FilePath);
  // Repairs that a shut-down, a crash or a full disk cut short before their
  // clean-up (the repair journal): done again, with their clean-up. Part of
  // the TakeUpSteps command, once the saved queue is in (a repair may need
  // further volumes of it).
  void RedoUnfinishedRepairs();

  static TPar2Digest MD5OfFirst16K(const QString &FilePath);
  bool HasFirst16KMD5(int SetIndex, const TPar2Digest &Digest) const;
  // Digests of decoded files that wait for their set (see DecodedDigests).
  qsizetype RememberedDigests() const { return m_decodedDigests.size(); }
  QString StateFilePath() const;

signals:
  void setsChanged();
  // The thread went idle (Par2ThreadIdle is set).
  void idle();

protected:
  void run() override;

private:
  void setIdle(bool Idle);
  void refreshBeforeItem();
  void processPar2File(int FileKind);
  // A check job's file read again (m_current), its outcome in m_lastResult.
  void checkAgain(TPar2 &Set, const QString &Path);
  void collectSetFiles(int SetIndex);
  // Marks the file at Path in Set by the digest its decoding gave, when it
  // came before the set (remembered in m_decodedDigests); true when the
  // set took it (then it need not be read).
  bool matchByDigest(TPar2 &Set, const QString &Path);
  // The paths of the files of Set's collection whose own jobs (new files)
  // still wait in the queue: each is matched against the set when its job
  // comes, so none needs a check job of its own now.
  QSet<QString> waitingFilesOf(const TPar2 &Set) const;
  // A new file's job of an SFV index: the index becomes a set of its own
  // and the files it lists are matched or checked.
  void loadSfvIndex(const QString &Path);
  void endOfCollection();
  // Logs the collection's decoded files that no set of it took (a set came,
  // and none names them), before they are forgotten at its end.
  void nameUncheckedFiles(const QString &CollectionId);
  // True when the end of the collection must wait for jobs still queued for
  // it (the job is then queued again, see the definition).
  bool deferVerdict();
  void repairCurrentSet(bool WithJobValues);
  void finishRepair(TPar2 &Set, bool WithJobValues, const TRepairOutcome &Outcome);
  // A failed repair for which par2 named the recovery blocks it lacks: true
  // when paused volumes of the queue were resumed for them.
  bool fetchMoreBlocks(TPar2 &Set, const TRepairOutcome &Outcome);
  // Resumes further volumes of the set's collection through Unpause (which
  // returns the blocks resumed), recorded in the state file around it.
  int resumeVolumes(TPar2 &Set, const std::function<int()> &Unpause);
  // One repair of the journal done again; true when it is settled (done,
  // or failed for good).
  bool redoRepair(const Par2RepairJournal::Entry &Entry);
  // Keeps why par2 failed (the full disk) on the set for the run's verdict.
  void noteRepairFailure(TPar2 *Set, const TRepairOutcome &Outcome);
  void reportDamaged(const TPar2 &Set, const QString &Reason);
  // True while Par2Jobs holds a job (other than an end-of-collection one)
  // whose collection id is one of Ids.
  bool jobsWaitFor(const QStringList &Ids) const;
  // The collection's report, once its post-processing ended: every set of
  // it judged, none repairing, waiting for volumes, for room or for its
  // extraction, and no job of it queued. Asked only for collections whose
  // verdict was taken (m_judged); one that ended leaves them.
  void reportWhenEnded(const QString &CollectionId);
  // After a job: the collections it concerned (its own, its set's).
  void reportAfterJob(const TPar2Job &Job);
  void copyJobIntoSet(TPar2 &Set);
  void refreshAfterScanRows(bool FirstOnly);
  void completionRules(TPar2 &Set, bool Par2FormOnly);
  void deletePar2Files(const QString &Folder, const QString &SetFileName);
  // "<set> Par2 check passed" in the log, once per set.
  void logPassedCheck(TPar2 &Set);
  // Between two jobs: the collection's folder moved to its new name, the
  // paths of the sets, the rows and the queued jobs after it (see
  // TFolderMove).
  void moveFolder(const TFolderMove &Move);
  void runExtractAfterSync();
  // Extracts the set; its PAR2 files go (when the settings say so) only
  // after a good extraction.
  void extractSet(TPar2 &Set);
  // The state file written (when it is kept), then the queue, waited for:
  // before a step that changes a collection's files.
  void saveSteps();
  // The state file alone: at a step's start that changes no file yet (a new
  // set's verification) and at a step's end. The queue saver writes the
  // queue's own changes after it, so the state file still comes first, and
  // a collection's end costs one save of the queue instead of three.
  void saveStepState();
  // The TakeUpSteps command: the sets read from the state file whose
  // extraction was due, cut short or stopped by the full disk are extracted
  // (unless their collection still brings files), and a verdict job is
  // queued for each collection whose set waited for further volumes.
  void takeUpSteps();
  // The extraction of the state file's set at Index (CutShort: it had
  // begun), taken up.
  void takeUpExtraction(int Index, bool CutShort);
  // At the end of the collection: the state file's extractions that waited
  // for its files.
  void takeUpWaitingExtractions(const QString &CollectionId);
  // The set's extraction ended (its row too), recorded in the state file.
  void markExtracted(TPar2 &Set);
  // True when the extraction of a set cut short had in fact ended (its first
  // volumes are gone): its clean-up is then finished instead.
  bool extractionEnded(const TPar2 &Set);
  // True when the set's names include RAR volumes (the first one or later
  // ones): only such a set is said to be extracted again at a start.
  static bool holdsArchives(const TPar2 &Set);
  int findSet(const TPar2 *Set) const;
  int findSetById(const TPar2Digest &Id, const QString &Folder) const;
  int addSet(std::unique_ptr<TPar2> Set);
  void removeSet(int Index);

  Context m_ctx;
  Par2Queues &m_queues;
  std::unique_ptr<IPostProcessSteps> m_ownSteps;
  IPostProcessSteps *m_steps;
  std::atomic<bool> m_terminated{false};
  std::atomic<bool> m_done{false};
  std::vector<std::unique_ptr<TPar2>> m_sets;
  QStringList m_seenNames;
  int m_currentSet = -1;
  TPar2Job m_current;
  std::optional<TPar2Job> m_currentJob; // the job being processed, as it was queued
  TPar2Settings m_settings;
  bool m_extractAfterSync = false;
  bool m_idleCopy = false;
  DecodedDigests m_decodedDigests;
  // The data files of each collection whose jobs came (by collection id),
  // until its end: the ones no set of it names are named then.
  QHash<QString, QStringList> m_dataFilesOf;
  TPar2LoadResult m_lastResult;
  // Sets of the state file to extract at TakeUpSteps, or at the end of
  // their collection when its files were still to come; true: it was cut
  // short.
  std::vector<std::pair<TPar2 *, bool>> m_extractionsToTakeUp;
  // Collections (by id) whose verdict was taken and whose report waits for
  // the end of their post-processing.
  QSet<QString> m_judged;
};
