#pragma once

#include "foundation/Clock.h"
#include "foundation/MaxSpeedLearner.h"
#include "shell/FreeSpaceGuard.h"
#include "shell/SpeedGraph.h"
#include "shell/SpeedMeter.h"
#include "shell/StatusFile.h"
#include "shell/StatusTexts.h"
#include "shell/TaskbarProgress.h"
#include "shell/TimedPause.h"

#include <QDateTime>
#include <QString>

#include <functional>

class MainTimerHost;
struct DownloadQueues;
class StandbyBlocker;
struct TOptions;
struct TSessionStats;

// The heartbeat of the main window. OnMaintimer runs every 500 ms: it counts
// measured tick time, runs the per-second and per-minute work when their
// marks are reached, then drains the results, re-shares the speed limit and
// moves the log. Headless: the window shows the texts and images it leaves
// here; time comes from an injected clock. Main thread only.
class MainTimer {
public:
  // queues: the download engine's, whose results and received bytes the
  // ticks take.
  MainTimer(MainTimerHost &host, DownloadQueues &queues, TOptions &options, TSessionStats &stats,
            const Clock &clock, StandbyBlocker &standby, MaxSpeedLearner &learner);

  void setDataFolder(const QString &folder) { m_statusFile = StatusFile(folder); }
  void setTexts(const TStatusBarTexts &texts) { m_texts = texts; }
  void setTitle(const QString &title) { m_title = title; }
  // The start-up timer's step: counts start from now.
  void start();

  void OnMaintimer();
  void PerSecondTick();
  void PerMinuteTick();

  void UpdateStatusTexts(quint32 Speed, qint64 Bytes);
  // Counts the bytes received since the last per-second tick, as the tick
  // would: the close calls it once the workers have ended, so that a
  // download ending between two ticks is in the totals it saves.
  void CountSecondUnderWay();
  void UpdateSpeedPanel();
  void Updatequeuesizepanel();
  qint64 SBdisplayfreespace();
  bool SetStandbyBlock(bool Block);
  void UpdateTaskbar(bool Refresh);

  // Status-bar handlers.
  void msb_speedDblClick();
  void msb_queueDblClick();
  void msb_transferedDblClick();
  void TRBYTES_resetmenuitemClick();

  // Timed pause (the "Pause for" menus).
  void startTimedPause(int seconds);
  void Pausefordisable1Click();
  // The answer of the custom dialog; false when it is refused.
  bool pauseForCustomMinutes(const QString &answer, int *minutes = nullptr);
  // The Scheduler button was clicked (down: now down).
  void mtb_scheduler_buttonClick(bool down);
  int ManualSpeedLevel = 0;

  // State, read by the window and the tests.
  quint32 LastTick = 0;
  quint32 SecondAccu = 0;
  quint32 MinuteAccu = 0;
  QDateTime RunningClock;
  qint64 MinuteBytes = 0;
  bool StandbyBlocked = false;
  int QuotaIdleMinutes = 0;
  qint64 LastSessionBytes = 0;
  int CleanupMinutes = 0;
  int VersionCheckMinutes = 0;
  int AutosaveMinutes = 0;
  int HistoryPruneMinutes = 0;
  int TrayIconIndex = 0;
  quint64 MinuteTicks = 0; // per-minute ticks run since start

  SpeedMeter Speed;
  SpeedGraph Graph;
  FreeSpaceGuard FreeSpace;
  TimedPause Pause;
  TaskbarProgress Taskbar;

  // The texts of this second.
  QString SpeedText;
  QString QueueText;
  QString EtaText;
  bool EtaSelectionShown = false;
  QString TransferredText;
  TCaptionTexts Caption;
  QString SpeedPanelText;
  QString QueuePanelText;
  QString EtaPanelText;
  QString TransferedPanelText;

  quint32 CurrentSpeed() const { return Speed.CurrentSpeed; }

private:
  // Runs one named step, logging instead of passing on what it throws, so a
  // failing job never stops the rest of the tick.
  void guarded(const char *step, const std::function<void()> &work);
  void statusFileStep();
  // Bytes received: the transfer counter, the minute's row and the session.
  void countReceived(qint64 bytes);

  MainTimerHost &m_host;
  DownloadQueues &m_queues;
  TOptions &m_options;
  TSessionStats &m_stats;
  const Clock &m_clock;
  StandbyBlocker &m_standby;
  MaxSpeedLearner &m_learner;
  StatusFile m_statusFile{QString()};
  TStatusBarTexts m_texts;
  QString m_title;
};
