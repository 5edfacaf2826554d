#pragma once

#include <QDateTime>
#include <QString>

// What the main timer drives and reads in the rest of the program: the result
// processing, the buttons, the queue, the log and the periodic jobs of the
// other subsystems. The runtime supplies one; every default does nothing, so
// a job whose subsystem is not there yet is simply skipped.
class MainTimerHost {
public:
  virtual ~MainTimerHost() = default;

  // 500 ms work.
  virtual void updatefinishlist() {}
  virtual void ShareSpeedLimit() {}
  virtual void Updatelog() {}
  // The workers were stopped (Disconnect, shut-down): no speed share to make.
  virtual bool connectionsStopped() const { return true; }

  // Buttons and state.
  virtual bool connected() const { return false; }
  virtual void clickConnect(bool down) { (void)down; }
  virtual bool pauseDown() const { return false; }
  virtual void setPauseDown(bool down) { (void)down; }
  virtual bool schedulerDown() const { return false; }
  virtual void setSchedulerDown(bool down) { (void)down; }
  virtual bool shutdownDown() const { return false; }
  virtual void SetspeedLimit(int level) { (void)level; }
  virtual QString speedLimitText() const { return QStringLiteral("No limit"); }
  virtual qint64 globalSpeedLimit() const { return 0; } // bytes per second, 0 none
  // For display (status bar, ETA): an estimate.
  virtual qint64 queueRemainingBytes() const { return 0; }
  // Parts still to fetch: whether downloading is going on.
  virtual bool queueHasWork() const { return false; }
  virtual qint64 collectionInProgressRemaining() const { return 0; }
  virtual qint64 collectionInProgressTotal() const { return 0; }
  // The ETA of a selection (ETA on selection): its bytes while `until` lies
  // ahead of the running clock.
  virtual bool etaSelection(qint64 *bytes, QDateTime *until) const {
    (void)bytes;
    (void)until;
    return false;
  }
  virtual qint64 transferredBytes() const { return 0; }
  virtual void addTransferredBytes(qint64 bytes) { (void)bytes; }

  // The decoder held for lack of disk space: resumed (and logged) once the
  // drive it waits for has the space again. Every second.
  virtual void WatchSpaceHold() {}
  virtual bool decoderIdle() const { return true; }
  virtual bool postProcessingIdle() const { return true; }

  // Per-minute jobs, in the order the minute runs them.
  virtual void RequestQuotaAsync() {}
  virtual void cleanUp() {}
  virtual void mtb_newversion_buttonClick() {}
  virtual void FlushOldCachedArticles(int minutes) { (void)minutes; }
  virtual void downloadtreeSave() {}
  virtual QDateTime lastQueueAgeUpdate() const { return {}; }
  virtual bool queueTabActive() const { return false; }
  virtual void DownloadqueueAge() {}
  virtual void schedulerchecking() {}
  virtual void Savelogbuffer() {}
  virtual bool ScanMonitorFolder() { return false; }
  virtual void PruneDownloadHistory() {}
  virtual void AddSpeedHistoryRecord(qint64 speed, qint64 bytes) {
    (void)speed;
    (void)bytes;
  }
  virtual void SaveMiscStats() {}
  // The collections finished in this session.
  virtual qint64 finishedCollections() const { return 0; }
  // Last of the minute: shutdown when done (Part of the shutdown button).
  virtual void ShutdownWhenDoneCheck(bool newFromFolder) { (void)newFromFolder; }

  // The display changed (once a second): the window repaints its status bar,
  // caption, tray and graph from the main timer's state.
  virtual void statusChanged() {}
};
