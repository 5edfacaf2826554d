/*
 * Answers the workers' calls by passing them to the hand-out, the queue and the connection
 * control, whose button flags it also reads and changes. Two answers are delayed through the event
 * loop: queued results are taken by one later call per burst, and a refused login starts a timer
 * that ends in the disconnect and its message. The message, button, range and result hooks may be
 * empty and are tested before use.
 */
#include "engine/MainWorkerHost.h"

#include "engine/nntp/ConnectionControl.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/Log.h"

// The default source returns a plain TaskSettings, so taskSettings() can be called before
// setSettingsSource.
MainWorkerHost::MainWorkerHost(QueueModel &queue, TaskHandout &handout, ConnectionControl &control,
                               QObject *parent)
    : QObject(parent), m_queue(queue), m_handout(handout), m_control(control),
      m_settings([] { return TaskSettings{}; }) {
  m_noVolumeTimer.setSingleShot(true);
  m_noVolumeTimer.setTimerType(Qt::PreciseTimer);
  m_noVolumeTimer.setInterval(1000);
  connect(&m_noVolumeTimer, &QTimer::timeout, this,
          &MainWorkerHost::nntpnoquota_msgdialogtimerTimer);
}

void MainWorkerHost::GTask(QStringList &task, int slotIndex) {
  // A segment that failed on this worker's server group goes to the others.
  m_handout.GTask(task, {m_control.ServerGroupOfSlot(slotIndex), m_control.ActiveServerGroups()});
}

WorkerHost::TaskSettings MainWorkerHost::taskSettings() {
  return m_settings();
}

bool MainWorkerHost::ReadPauseButton() {
  return m_control.PauseButtonDown;
}

void MainWorkerHost::RefreshRow(int slotIndex, const Row &row) {
  m_control.RefreshRow(slotIndex, row.Status, row.Name, row.Speed, row.Percent, row.Ssl);
}

void MainWorkerHost::ResultQueued() {
  if (!m_resultsQueued || m_resultsTakePending)
    return;
  // Behind the notices already queued, so one take serves a burst of results.
  m_resultsTakePending = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before the take runs: a result reported during the take then posts another one
        // instead of being left in the queue.
        m_resultsTakePending = false;
        m_resultsQueued();
      },
      Qt::QueuedConnection);
}

void MainWorkerHost::ReshareSpeedLimit() {
  m_control.LastSharedSpeedLimit = -99;
  m_control.ShareSpeedLimit();
}

void MainWorkerHost::RaiseNoVolumeNotice() {
  // Once per Connect, however many workers are refused.
  if (m_control.NoVolumeNoticeRaised)
    return;
  m_control.NoVolumeNoticeRaised = true;
  m_noVolumeTimer.start();
}

void MainWorkerHost::nntpnoquota_msgdialogtimerTimer() {
  m_noVolumeTimer.stop();
  // The button may have been released during the wait; the message is still shown then.
  if (m_control.ConnectButtonDown)
    m_control.setConnected(false);
  if (m_noVolumeMessage)
    m_noVolumeMessage();
}

void MainWorkerHost::ShowXPATRunning() {
  m_handout.XPATButtons.SearchEnabled = false;
  m_handout.XPATButtons.AbortEnabled = true;
}

void MainWorkerHost::MarkXPATDone() {
  m_handout.XPATButtons.XPATSearchDone = true;
}

void MainWorkerHost::AdvanceXPATFrom(qint64 articleLast) {
  // The old From must be tested before it is overwritten. With From "0" and articleLast 500, Last
  // becomes "0" and From "501"; with any other From, Last stays as it is.
  if (XpatEdits.From.trimmed() == QLatin1String("0"))
    XpatEdits.Last = QStringLiteral("0");
  XpatEdits.From = QString::number(articleLast + 1);
  if (m_xpatChanged)
    m_xpatChanged();
}

void MainWorkerHost::SkipExistingFile(const QString &fileId) {
  m_queue.DeleteFileById(fileId);
  if (QueueServices *services = m_queue.services()) {
    services->Updatequeuesizepanel();
  }
}

void MainWorkerHost::PauseForDiskSpace() {
  transmitmsg(
      false,
      QStringLiteral("Error! Not enough free space on temp drive. Downloading will be paused."), 2);
  if (m_control.SchedulerButtonDown) {
    transmitmsg(false, QStringLiteral("Sheduler disabled."), 2);
    m_control.SchedulerButtonDown = false;
  }
  if (!m_control.PauseButtonDown)
    m_control.PauseButtonDown = true;
  transmitmsg(false, QStringLiteral("Downloading paused."), 2);
  // Called after both button flags are settled, so the hook reads their final state.
  if (m_buttonsChanged)
    m_buttonsChanged();
}
