#pragma once

#include "postprocess/PostProcessSteps.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <mutex>

class Par2Repair;
class QueueModel;
class RefundRequests;
struct Par2SetBlocks;

// The repair, extraction and further-volume steps of the post-processing
// thread: the par2 program through Par2Repair, the RAR sets through
// RarExtractor and the password probe, and the queue decisions through
// Par2VolumeQueue with one refund per collection. Queue work runs on the
// main thread through TPar2thread::Sync.
class TPostProcessSteps : public IPostProcessSteps {
public:
  struct Services {
    QueueModel *Queue = nullptr;       // main thread; null: no queue decisions
    RefundRequests *Refunds = nullptr; // main thread; null: no refunds
    // Asks the user for a protected collection's password (main thread, see
    // PasswordPromptText). Returns at once: the question must not hold the
    // main loop or this thread. Answer runs later on the main thread, at
    // most once: true with the text typed, false when cancelled; a question
    // dropped (at shut-down) is never answered. Null: nobody is asked.
    using PasswordAnswer = std::function<void(bool Accepted, const QString &Password)>;
    std::function<void(const QString &CollectionName, PasswordAnswer Answer)> AskForPassword;
    // Hears each set's verdict (main thread): its collection's id and the
    // names of its files.
    std::function<void(const QString &CollectionId, bool Repaired, const QStringList &Files)>
        SetJudged;
    // Hears the end of a collection's post-processing (main thread).
    std::function<void(const QString &CollectionId, bool Well)> CollectionEnded;
    // Starts a save of the download queue and calls Done with its result
    // when it ended (main thread). Null: nothing is saved.
    std::function<void(std::function<void(bool Ok)> Done)> SaveQueue;
  };

  explicit TPostProcessSteps(Services services) : m_services(std::move(services)) {}

  // The PAR2 list's stop command: ends the running par2 program, which only
  // this object started. Main thread; does not wait.
  void StopRepair();

  TRepairOutcome RepairSet(TPar2thread &Thread, TPar2 &Set) override;
  void CleanupAfterRepair(TPar2thread &Thread, TPar2 &Set) override;
  void ExtractSet(TPar2thread &Thread, TPar2 &Set) override;
  void RunUserProgram(TPar2thread &Thread, const QString &Command, const QString &Folder,
                      const QString &CollectionName, const QString &UnrarDir) override;
  bool IsPasswordProtected(TPar2thread &Thread, const QString &FilePath) override;
  void ShowPasswordNotice(TPar2thread &Thread) override;
  bool IsBadlyCreated(TPar2thread &Thread, const TPar2 &Set) override;
  void UnpauseSmallestPar2(TPar2thread &Thread, const QString &LowerBaseName) override;
  bool OnlyUnimportantDamaged(TPar2thread &Thread, const TPar2 &Set) override;
  int HandleNotEnoughBlocks(TPar2thread &Thread, TPar2 &Set) override;
  int UnpauseMoreBlocks(TPar2thread &Thread, TPar2 &Set, int Needed) override;
  bool NameMayBeTaken(TPar2thread &Thread, const QString &CollectionId,
                      const QString &Name) override;
  bool CollectionStillComing(TPar2thread &Thread, const QString &CollectionId) override;
  bool RefundWhenBeyondRepair(TPar2thread &Thread, const TPar2 &Set, qint64 Missing) override;
  void SetJudged(TPar2thread &Thread, const TPar2 &Set, bool Repaired) override;
  void CollectionEnded(TPar2thread &Thread, const QString &CollectionId, bool Well) override;
  bool SaveQueue(TPar2thread &Thread) override;

  // What the volume decisions read of a set.
  static Par2SetBlocks BlocksOf(const TPar2 &Set);

  // The answer to the question after the password probe (main thread): OK
  // stores a non-empty password as the collection's and resumes it unless it
  // was paused before; Cancel deletes the collection. A collection gone
  // meanwhile is left alone.
  static void ApplyPasswordAnswer(QueueModel &Queue, const QString &CollectionId, bool WasPaused,
                                  bool Accepted, const QString &Password);

private:
  Services m_services;
  std::mutex m_repairLock; // guards m_repair for the stop command
  Par2Repair *m_repair = nullptr;
};
