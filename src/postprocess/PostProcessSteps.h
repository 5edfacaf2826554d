#pragma once

#include <QString>

class TPar2;
class TPar2thread;
struct TCurrentFile;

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

  // Repair through the par2 program ("r" and the set's index path); true on
  // success. The thread logs "Repairing ..." and marks the row before.
  virtual bool RepairSet(TPar2thread &Thread, TPar2 &Set) = 0;
  // Deletes what a successful repair leaves behind.
  virtual void CleanupAfterRepair(TPar2thread &Thread, TPar2 &Set) = 0;
  // Extracts the set's archives, with CurrentFile()'s delete choice and
  // command.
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
  // volumes or ask for a refund (synchronised).
  virtual void HandleNotEnoughBlocks(TPar2thread &Thread, TPar2 &Set) = 0;
  // Recovery blocks of the collection's PAR2 volumes still in the queue
  // (synchronised: reads the queue).
  virtual int QueuedRecoveryBlocks(TPar2thread &Thread, const QString &CollectionId) = 0;
  // The refund request and the pause of an unrecoverable collection
  // (synchronised).
  virtual void RefundAndPause(TPar2thread &Thread) = 0;
};

// The steps while no repair or extraction code is wired in: a repair fails,
// nothing is extracted, and no volume is counted in the queue.
class TNoPostProcessSteps : public IPostProcessSteps {
public:
  bool RepairSet(TPar2thread &, TPar2 &) override { return false; }
  void CleanupAfterRepair(TPar2thread &, TPar2 &) override {}
  void ExtractSet(TPar2thread &, TPar2 &) override {}
  void RunUserProgram(TPar2thread &, const QString &, const QString &, const QString &,
                      const QString &) override {}
  bool IsPasswordProtected(TPar2thread &, const QString &) override { return false; }
  void ShowPasswordNotice(TPar2thread &) override {}
  bool IsBadlyCreated(TPar2thread &, const TPar2 &) override { return false; }
  void UnpauseSmallestPar2(TPar2thread &, const QString &) override {}
  bool OnlyUnimportantDamaged(TPar2thread &, const TPar2 &) override { return false; }
  void HandleNotEnoughBlocks(TPar2thread &, TPar2 &) override {}
  int QueuedRecoveryBlocks(TPar2thread &, const QString &) override { return 0; }
  void RefundAndPause(TPar2thread &) override {}
};
