#pragma once

#include "engine/nntp/WorkerHost.h"

#include <QObject>
#include <QTimer>

#include <functional>

class ConnectionControl;
class QueueModel;
class TaskHandout;

// The XPAT tab's two range fields as the workers advance them.
struct TXpatRangeEdits {
  QString From; // XPAT_fromedit
  QString Last; // XPAT_lastedit
};

// The main thread's side of the download workers: what a worker asks for in
// its synchronised calls, answered from the task hand-out, the queue, the
// connection control (rows, buttons, speed share) and the settings. Lives on
// the main thread; headless, so the windows attach to it through the hooks.
class MainWorkerHost : public QObject, public WorkerHost {
public:
  MainWorkerHost(QueueModel &queue, TaskHandout &handout, ConnectionControl &control,
                 QObject *parent = nullptr);

  // Where the settings the workers copy at every task request come from (the
  // defaults without one).
  void setSettingsSource(std::function<TaskSettings()> source) { m_settings = std::move(source); }
  // Wait between the first refused login for used-up volume and the
  // disconnect with its message (1,000 ms).
  void setNoVolumeDelay(int ms) { m_noVolumeTimer.setInterval(ms); }
  // The message that the download volume is used up (after the disconnect).
  void setNoVolumeMessage(std::function<void()> show) { m_noVolumeMessage = std::move(show); }
  // The Pause or Scheduler button changed here (disk-space guard).
  void setButtonsChanged(std::function<void()> changed) { m_buttonsChanged = std::move(changed); }
  // The XPAT range fields changed.
  void setXpatEditsChanged(std::function<void()> changed) { m_xpatChanged = std::move(changed); }
  // Takes the queued results (FinishList); runs soon after a worker queued
  // one, once for a burst of them.
  void setResultsQueued(std::function<void()> take) { m_resultsQueued = std::move(take); }

  TXpatRangeEdits XpatEdits;

  // The no-volume timer's handler: disconnect, then tell the user.
  void nntpnoquota_msgdialogtimerTimer();

  // WorkerHost
  QObject *mainContext() override { return this; }
  void GTask(QStringList &task, int slotIndex) override;
  TaskSettings taskSettings() override;
  bool ReadPauseButton() override;
  void RefreshRow(int slotIndex, const Row &row) override;
  void ResultQueued() override;
  void ReshareSpeedLimit() override;
  void RaiseNoVolumeNotice() override;
  void ShowXPATRunning() override;
  void MarkXPATDone() override;
  void AdvanceXPATFrom(qint64 articleLast) override;
  void SkipExistingFile(const QString &fileId) override;
  void PauseForDiskSpace() override;

private:
  QueueModel &m_queue;
  TaskHandout &m_handout;
  ConnectionControl &m_control;
  std::function<TaskSettings()> m_settings;
  QTimer m_noVolumeTimer;
  std::function<void()> m_noVolumeMessage;
  std::function<void()> m_buttonsChanged;
  std::function<void()> m_xpatChanged;
  std::function<void()> m_resultsQueued;
  bool m_resultsTakePending = false;
};
