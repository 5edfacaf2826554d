#pragma once

#include <QString>
#include <QStringList>

class TPar2;
class TPar2thread;
struct TPar2Job;

// How a repair by the par2 program ended.
struct TRepairOutcome {
  bool Success = false;
  // par2 did not get to its own end (stopped at shut-down, ended by a
  // signal): what it did to the files is not known.
  bool Interrupted = false;
  // par2's "You need N more recovery blocks"; -1 when it did not say.
  int NeededBlocks = -1;
  // par2 could not write for want of disk space: the repair waits for room.
  bool NoSpace = false;
  // The files par2 repaired and found whole itself before it said "Repair
  // complete.": they need not be read once more.
  QStringList VerifiedFiles;
};

// The steps the post-processing thread hands to the repair, extraction and
// further-volume code. The thread calls them on its own thread; a step that
// touches the queue, a window or the settings makes its own synchronised
// call through TPar2thread::Sync. The thread's state a step may read or
// change: TPar2thread::CurrentFile(), Settings(), CurrentSetIndex(),
// Sets(), QueueCheckJob(), ReportProgress(), MarkRepairing(),
// MarkRepairFailed(), Log().
class IPostProcessSteps {
public:
  virtual ~IPostProcessSteps() = default;

  // Repair through the par2 program ("r", the set's index path and the
  // set's extra files). The thread logs "Repairing ..." and marks the row
  // before.
  virtual TRepairOutcome RepairSet(TPar2thread &Thread, TPar2 &Set) = 0;
  // Deletes what a successful repair leaves behind.
  virtual void CleanupAfterRepair(TPar2thread &Thread, TPar2 &Set) = 0;
  // Extracts the set's archives, with CurrentFile()'s delete choice and
  // command. The outcome is the set's UnrarState: 3 extracted (or nothing to
  // extract), 4 failed with UnrarFailure saying why, 2 stopped.
  virtual void ExtractSet(TPar2thread &Thread, TPar2 &Set) = 0;
  // The user command of a set done without extraction (on the main thread,
  // inside the completion rules).
  virtual void RunUserProgram(TPar2thread &Thread, const QString &Command, const QString &Folder,
                              const QString &CollectionName, const QString &UnrarDir) = 0;

  // True when FilePath is the first volume of an encrypted RAR set.
  virtual bool IsPasswordProtected(TPar2thread &Thread, const QString &FilePath) = 0;
  // Tells the user that the collection needs a password (synchronised).
  virtual void ShowPasswordNotice(TPar2thread &Thread) = 0;

  // True when the new set lists one of its own recovery volumes among its
  // files.
  virtual bool IsBadlyCreated(TPar2thread &Thread, const TPar2 &Set) = 0;
  // Unpauses the smallest PAR2 file of the collection whose names begin with
  // LowerBaseName (synchronised).
  virtual void UnpauseSmallestPar2(TPar2thread &Thread, const QString &LowerBaseName) = 0;
  // True when every damaged or missing file of the set is unimportant.
  virtual bool OnlyUnimportantDamaged(TPar2thread &Thread, const TPar2 &Set) = 0;
  // The set lacks blocks at the end of its collection: unpause further
  // volumes or ask for a refund (synchronised). Returns the blocks resumed;
  // 0 when no volume can bring them.
  virtual int HandleNotEnoughBlocks(TPar2thread &Thread, TPar2 &Set) = 0;
  // par2 needs Needed more recovery blocks than the set counted: resumes
  // paused volumes of the collection for them (synchronised). Returns the
  // blocks resumed, 0 when none are left.
  virtual int UnpauseMoreBlocks(TPar2thread &Thread, TPar2 &Set, int Needed) = 0;
  // False while the queue of the collection may still bring a file named
  // Name (synchronised): no other file may take that name meanwhile.
  virtual bool NameMayBeTaken(TPar2thread &Thread, const QString &CollectionId,
                              const QString &Name) = 0;
  // True while the queue holds a file of the collection that is not paused,
  // one still to be fetched or decoded (synchronised: reads the queue).
  virtual bool CollectionStillComing(TPar2thread &Thread, const QString &CollectionId) = 0;
  // The set lacks Missing blocks: when even every block the queue still
  // holds for CurrentFile()'s collection could not make up for them, asks
  // for its refund and pauses it, counted and decided in one synchronised
  // call. True when it did.
  virtual bool RefundWhenBeyondRepair(TPar2thread &Thread, const TPar2 &Set, qint64 Missing) = 0;
  // The set's verdict: whole or repaired (true), or damaged for good
  // (synchronised).
  virtual void SetJudged(TPar2thread &Thread, const TPar2 &Set, bool Repaired) = 0;
  // The collection's post-processing ended (every set judged, extracted
  // when it holds archives); Well when each set is whole and its extraction
  // succeeded. Its report is given now (synchronised).
  virtual void CollectionEnded(TPar2thread &Thread, const QString &CollectionId, bool Well) = 0;
  // Writes the download queue now and waits for it, a bounded time: before a
  // step changes a collection's files, what the queue says of them is on the
  // disk, so that a start after a crash neither fetches nor decodes them
  // again. False when it was not written.
  virtual bool SaveQueue(TPar2thread &Thread) = 0;
};

// The steps while no repair or extraction code is wired in: a repair fails,
// nothing is extracted, and no volume is counted in the queue.
class TNoPostProcessSteps : public IPostProcessSteps {
public:
  TRepairOutcome RepairSet(TPar2thread &, TPar2 &) override { return {}; }
  void CleanupAfterRepair(TPar2thread &, TPar2 &) override {}
  void ExtractSet(TPar2thread &, TPar2 &) override {}
  void RunUserProgram(TPar2thread &, const QString &, const QString &, const QString &,
                      const QString &) override {}
  bool IsPasswordProtected(TPar2thread &, const QString &) override { return false; }
  void ShowPasswordNotice(TPar2thread &) override {}
  bool IsBadlyCreated(TPar2thread &, const TPar2 &) override { return false; }
  void UnpauseSmallestPar2(TPar2thread &, const QString &) override {}
  bool OnlyUnimportantDamaged(TPar2thread &, const TPar2 &) override { return false; }
  int HandleNotEnoughBlocks(TPar2thread &, TPar2 &) override { return 0; }
  int UnpauseMoreBlocks(TPar2thread &, TPar2 &, int) override { return 0; }
  bool NameMayBeTaken(TPar2thread &, const QString &, const QString &) override { return true; }
  bool CollectionStillComing(TPar2thread &, const QString &) override { return false; }
  bool RefundWhenBeyondRepair(TPar2thread &, const TPar2 &, qint64) override { return false; }
  void SetJudged(TPar2thread &, const TPar2 &, bool) override {}
  void CollectionEnded(TPar2thread &, const QString &, bool) override {}
  bool SaveQueue(TPar2thread &) override { return true; }
};
