/*
 * Drives the program's periodic work from one timer. After start() has set the reference tick,
 * OnMaintimer() adds up the elapsed time and runs the second's and the minute's steps when they
 * are due. The second's step turns the bytes received into speed, texts, graph, tray icon, status
 * file and taskbar state; the minute's step does the upkeep, such as cleanup, saving and the
 * standby block. The steps share texts and counters held as members, so their order matters. The
 * click and pause methods change a mode or a state and mostly redraw through the same helpers.
 */
#include "shell/MainTimer.h"

#include "engine/nntp/DownloadQueues.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "shell/MainTimerHost.h"
#include "shell/StandbyBlocker.h"
#include "stats/TSessionStats.h"

#include <QElapsedTimer>

#include <exception>

MainTimer::MainTimer(MainTimerHost &host, DownloadQueues &queues, TOptions &options,
                     TSessionStats &stats, const Clock &clock, StandbyBlocker &standby,
                     MaxSpeedLearner &learner)
    : m_host(host), m_queues(queues), m_options(options), m_stats(stats), m_clock(clock),
      m_standby(standby), m_learner(learner) {
  // The free space guard works the buttons through these callbacks: it can switch the scheduler
  // off and the pause on, but not the other way round.
  FreeSpace.setButtons(
      {[this] { return m_host.schedulerDown(); }, [this] { m_host.setSchedulerDown(false); },
       [this] { return m_host.pauseDown(); }, [this] { m_host.setPauseDown(true); }});
  RunningClock = m_clock.now();
  Graph.reset(16);
}

// Runs one step and turns an exception into a log entry, so the steps after it still run and
// nothing is thrown into Qt's event loop.
void MainTimer::guarded(const char *step, const std::function<void()> &work) {
  try {
    work();
  } catch (const std::exception &e) {
    transmitmsg(false,
                QStringLiteral("Error in %1: %2")
                    .arg(QString::fromLatin1(step), QString::fromLocal8Bit(e.what())),
                2);
  } catch (...) {
    transmitmsg(false, QStringLiteral("Error in %1").arg(QString::fromLatin1(step)), 2);
  }
}

void MainTimer::start() {
  SecondAccu = 0;
  MinuteAccu = 0;
  // The first tick measures from here; an older value would count the time before the start as
  // elapsed.
  LastTick = m_clock.tickCount();
}

void MainTimer::OnMaintimer() {
  const quint32 current = m_clock.tickCount();
  const quint32 elapsed = elapsedTicks(LastTick, current);
  LastTick = current;
  // Between minutes the clock is carried on by the elapsed ticks; PerMinuteTick() sets it from the
  // real clock again.
  RunningClock = RunningClock.addMSecs(elapsed);
  SecondAccu += elapsed;
  MinuteAccu += elapsed;
  if (SecondAccu >= 1000) {
    PerSecondTick();
    // Cleared after the step, which needs the true length of the interval: at 1250 the bytes are
    // rated over 1250 ms. The 250 over are not carried on, and a long stall gives one step, not
    // several.
    SecondAccu = 0;
  }
  if (MinuteAccu >= 60000) {
    // Cleared before the work: a tick that waits (or fails) never runs the
    // minute's work again from a nested event.
    MinuteAccu = 0;
    PerMinuteTick();
  }
  // Each queue's count is read under its own lock (the queue takes it).
  if (!m_queues.FinishList.isEmpty()) {
    guarded("updatefinishlist", [this] { m_host.updatefinishlist(); });
  }
  if (!m_host.connectionsStopped()) {
    guarded("ShareSpeedLimit", [this] { m_host.ShareSpeedLimit(); });
  }
  guarded("Updatelog", [this] { m_host.Updatelog(); });
}

qint64 MainTimer::SBdisplayfreespace() {
  FreeSpaceGuard::Folders folders;
  folders.DownloadDir = m_options.DownloadDir;
  // Without a separate unpacking folder both entries name the download folder.
  folders.UnrarDir =
      m_options.UnrarToDifferentDir ? m_options.UnrarDifferentDir : m_options.DownloadDir;
  folders.LowFreeSpace = m_options.LowFreeSpace;
  const qint64 free = FreeSpace.SBdisplayfreespace(folders);
  m_host.WatchSpaceHold();
  return free;
}

void MainTimer::PerSecondTick() {
  guarded("SBdisplayfreespace", [this] { SBdisplayfreespace(); });
  // These bytes serve twice: for the speed here and, through UpdateStatusTexts(), for the totals.
  const qint64 n = m_queues.BytesSinceTick.take();
  Speed.addSecond(n, SecondAccu);
  // The session's count follows the engine's finished collections, so the
  // statistics show each one as it ends, not only at the next save.
  m_stats.Collections = m_host.finishedCollections();
  // While paused the last parts still arriving tell nothing of the time
  // left: the ETA is unknown and the speed panel empty.
  const bool paused = m_host.pauseDown();
  UpdateStatusTexts(paused ? 0 : Speed.CurrentSpeed, n);
  // The queue changes by many hands (deletions, imports, moves): its size
  // is read again each second, so the panel never keeps an old one.
  Updatequeuesizepanel();
  if (paused) {
    SpeedText.clear();
    SpeedPanelText = fillText(m_texts.SpeedPanel, SpeedText);
  } else {
    UpdateSpeedPanel();
  }
  // Seconds at speed 0 say nothing about the line's maximum and are not passed on.
  if (m_learner.MaxSpeedLearning && Speed.CurrentSpeed != 0) {
    m_learner.Tick(Speed.CurrentSpeed, m_options);
  }
  const bool connected = m_host.connected();
  // The graph takes in values only while its panel is shown, so hidden seconds are missing from
  // it.
  if (m_options.Panel2Visible) {
    Graph.addSecond(Speed.CurrentSpeed, connected, m_host.globalSpeedLimit(), m_options.MaxSpeed);
  }
  TrayIconIndex =
      trayIconIndex(m_options.SpeedInTray, connected, Speed.CurrentSpeed, m_options.MaxSpeed);
  // Comes after the texts above, since the file repeats them.
  if (m_options.StatusXML) {
    guarded("status file", [this] { statusFileStep(); });
  }
  // The countdown moves one step per call and only while a timed pause runs; its end releases the
  // pause button.
  if (Pause.TimedPauseActive && Pause.tick()) {
    m_host.setPauseDown(false);
  }
  UpdateTaskbar(false);
  m_host.statusChanged();
}

void MainTimer::statusFileStep() {
  const bool connected = m_host.connected();
  // A request found in the file is carried out first, so that the values written below already
  // follow it.
  switch (m_statusFile.read(connected)) {
  case StatusFile::Request::Connect:
    m_host.clickConnect(true);
    break;
  case StatusFile::Request::Disconnect:
    m_host.clickConnect(false);
    break;
  case StatusFile::Request::None:
    break;
  }
  TStatusFileValues values;
  values.Limit = m_host.speedLimitText();
  values.Speed = SpeedText;
  values.QueueSize = QueueText;
  values.Eta = EtaText;
  values.FreeMegabytes = FreeSpace.FreeMegabytes;
  // Asked again, as the click above may have changed it.
  values.Connected = m_host.connected();
  m_statusFile.write(values, m_texts.FreeSpaceDown);
}

// Adds to three separate counts: the host's total, which the user can reset, the bytes for the
// next statistics row, and the session's total.
void MainTimer::countReceived(qint64 bytes) {
  m_host.addTransferredBytes(bytes);
  MinuteBytes += bytes;
  m_stats.TransferredBytes += bytes;
}

// Books the bytes of a second not yet complete, leaving speed and texts alone.
void MainTimer::CountSecondUnderWay() {
  countReceived(m_queues.BytesSinceTick.take());
}

void MainTimer::UpdateStatusTexts(quint32 speed, qint64 bytes) {
  qint64 selectionBytes = 0;
  QDateTime until;
  EtaSelectionShown = false;
  // No time left can be worked out from speed 0, which PerSecondTick() also passes while paused.
  if (speed == 0) {
    EtaText = m_texts.Unknown;
  } else if (m_host.etaSelection(&selectionBytes, &until) && RunningClock < until) {
    // The selection's own ETA is shown until its time runs out; after that the whole queue counts
    // again.
    EtaText = etaText(speed, selectionBytes, m_texts);
    EtaSelectionShown = true;
  } else {
    EtaText = etaText(speed, m_host.queueRemainingBytes(), m_texts);
  }
  EtaPanelText = fillText(m_texts.EtaPanel, EtaText);

  // Booked before the text is made, so the panel includes them. Callers that only want a redraw
  // pass 0.
  countReceived(bytes);

  const QString transferred =
      transferredText(m_options.TransferedBytesMode, m_host.transferredBytes(), m_texts);
  // An empty text leaves the panel as it was; the speed and queue panels follow the same rule.
  if (!transferred.isEmpty()) {
    TransferredText = transferred;
    TransferedPanelText = fillText(m_texts.TransferedPanel, TransferredText);
  }

  TCaptionInputs in;
  in.Title = m_title;
  in.Connected = m_host.connected();
  in.Paused = m_host.pauseDown();
  in.Speed = SpeedText;
  in.Eta = EtaText;
  in.ShowInfoInApplicationsCaption = m_options.ShowInfoInApplicationsCaption;
  in.ShowInfoInTaskbar = m_options.ShowInfoInTaskbar;
  in.InvertInfo = m_options.InvertInfo;
  in.InvertETASpeed = m_options.InvertETASpeed;
  const TCaptionTexts texts = captionTexts(in, m_texts);
  Caption.Caption = texts.Caption;
  Caption.TrayHint = texts.TrayHint;
  if (!texts.Taskbar.isEmpty()) {
    Caption.Taskbar = texts.Taskbar;
  }
}

void MainTimer::UpdateSpeedPanel() {
  const QString text = speedText(m_options.SpeedBytesMode, Speed.CurrentSpeed, m_texts);
  if (!text.isEmpty()) {
    SpeedText = text;
    SpeedPanelText = fillText(m_texts.SpeedPanel, SpeedText);
  }
}

void MainTimer::Updatequeuesizepanel() {
  const QString text =
      queueSizeText(m_options.QueueBytesMode, m_host.queueRemainingBytes(), m_texts);
  if (!text.isEmpty()) {
    QueueText = text;
    QueuePanelText = fillText(m_texts.QueuePanel, QueueText);
  }
}

// StandbyBlocked mirrors the blocker's answer. With a blocker that gets its block later it stays
// false, and the next minute's step asks again.
bool MainTimer::SetStandbyBlock(bool Block) {
  StandbyBlocked = m_standby.SetStandbyBlock(Block);
  return StandbyBlocked;
}

void MainTimer::UpdateTaskbar(bool Refresh) {
  // Shows the present state anew without reading new inputs.
  if (Refresh) {
    Taskbar.refresh();
    return;
  }
  TaskbarProgress::Inputs in;
  in.ShutdownDown = m_host.shutdownDown();
  in.SchedulerDown = m_host.schedulerDown();
  in.PauseDown = m_host.pauseDown();
  in.ConnectDown = m_host.connected();
  in.ShowProgressTaskbar = m_options.ShowProgressTaskbar;
  in.CollectionRemaining = m_host.collectionInProgressRemaining();
  in.CollectionTotal = m_host.collectionInProgressTotal();
  Taskbar.update(in);
}

void MainTimer::PerMinuteTick() {
  ++MinuteTicks;
  RunningClock = m_clock.now();

  guarded("quota", [this] {
    // The quota is asked for after 120 minutes in a row without traffic; traffic in minute 119
    // starts the count at 0 again.
    if (m_stats.TransferredBytes == LastSessionBytes) {
      ++QuotaIdleMinutes;
    } else {
      QuotaIdleMinutes = 0;
      LastSessionBytes = m_stats.TransferredBytes;
    }
    if (QuotaIdleMinutes >= 120) {
      QuotaIdleMinutes = 0;
      m_host.RequestQuotaAsync();
    }
  });
  guarded("cleanup", [this] {
    // At 0 or below the cleanup is off and its counter stands still, because the second test is
    // not reached.
    if (m_options.AutoCleanupTime > 0 && ++CleanupMinutes >= m_options.AutoCleanupTime) {
      CleanupMinutes = 0;
      QElapsedTimer took;
      took.start();
      m_host.cleanUp();
      transmitmsg(true, QStringLiteral("Auto cleanup done in %1ms").arg(took.elapsed()), 0);
    }
  });
  guarded("version check", [this] {
    if (m_options.CheckForNewVersion &&
        ++VersionCheckMinutes >= m_options.CheckForNewVersionMinutes) {
      VersionCheckMinutes = 0;
      m_host.mtb_newversion_buttonClick();
    }
  });
  guarded("article cache", [this] {
    if (m_options.ArticleCacheSize > 0) {
      m_host.FlushOldCachedArticles(m_options.CacheCleanupTime);
    }
  });
  guarded("autosave", [this] {
    if (m_options.Savequeue && ++AutosaveMinutes >= m_options.Savequeuetime) {
      AutosaveMinutes = 0;
      m_host.downloadtreeSave(); // in the background; the save logs its time
    }
  });
  guarded("queue ages", [this] {
    const QDateTime last = m_host.lastQueueAgeUpdate();
    // A date that was never set counts as due. Ageingtime is in minutes: 5 means 300 seconds since
    // the last update.
    if (m_options.Ageing && m_host.queueTabActive() &&
        (!last.isValid() || last.secsTo(RunningClock) >= qint64(m_options.Ageingtime) * 60)) {
      m_host.DownloadqueueAge();
    }
  });
  guarded("scheduler", [this] {
    if (m_host.schedulerDown()) {
      m_host.schedulerchecking();
    }
  });
  guarded("log file", [this] {
    if (m_options.LogEnabled && m_options.LogToFile) {
      m_host.Savelogbuffer();
    }
  });
  // Kept outside the guarded steps because the shutdown check at the end needs it; it stays false
  // when the scan is off or throws.
  bool newFromFolder = false;
  guarded("watched folder", [&] {
    if (m_options.MonitorFolderForNZBfiles) {
      newFromFolder = m_host.ScanMonitorFolder();
    }
  });
  guarded("standby block", [this] {
    // With the option on, the block is held all the time. With it off, it is held only while
    // post-processing, the queue or the decoder has work.
    if (m_options.BlockStandby) {
      if (!StandbyBlocked) {
        SetStandbyBlock(true);
      }
    } else if (m_host.postProcessingIdle() && !m_host.queueHasWork() && m_host.decoderIdle()) {
      if (StandbyBlocked) {
        SetStandbyBlock(false);
      } else {
        // A take that logind answered after it returned holds a block the
        // state never saw: the blocker lets go of it all the same.
        m_standby.SetStandbyBlock(false);
      }
    } else if (!StandbyBlocked) {
      SetStandbyBlock(true);
    }
  });
  guarded("history prune", [this] {
    // 360 minutes, so every six hours of running.
    if (++HistoryPruneMinutes >= 360) {
      HistoryPruneMinutes = 0;
      m_host.PruneDownloadHistory();
    }
  });
  guarded("statistics row", [this] {
    if (m_options.SpeedAndBytes && MinuteBytes > 0) {
      const qint64 bytes = MinuteBytes;
      // Cleared before the record is added, so a failure there does not count the same bytes in
      // the next row too. Minutes without bytes give no row.
      MinuteBytes = 0;
      m_host.AddSpeedHistoryRecord(Speed.CurrentSpeed, bytes);
    }
  });
  guarded("statistics totals", [this] {
    if (++m_stats.MinutesSinceSave >= 10) {
      m_stats.MinutesSinceSave = 0;
      m_host.SaveMiscStats();
    }
  });
  // Runs last, so that files just found in the watched folder are known to it.
  guarded("shutdown when done", [&] { m_host.ShutdownWhenDoneCheck(newFromFolder); });
}

void MainTimer::msb_speedDblClick() {
  // Steps through modes 0 to 5 and back to 0; a value above the range also returns to 0. The
  // queue's modes end at 3, the transferred bytes' at 2.
  m_options.SpeedBytesMode = m_options.SpeedBytesMode >= 5 ? 0 : m_options.SpeedBytesMode + 1;
  UpdateSpeedPanel();
}

void MainTimer::msb_queueDblClick() {
  m_options.QueueBytesMode = m_options.QueueBytesMode >= 3 ? 0 : m_options.QueueBytesMode + 1;
  Updatequeuesizepanel();
}

void MainTimer::msb_transferedDblClick() {
  m_options.TransferedBytesMode =
      m_options.TransferedBytesMode >= 2 ? 0 : m_options.TransferedBytesMode + 1;
  UpdateStatusTexts(Speed.CurrentSpeed, 0);
}

void MainTimer::TRBYTES_resetmenuitemClick() {
  // Adding the negative brings the host's total to 0. countReceived() is left out on purpose of
  // the sums: the session and minute counts keep their bytes.
  m_host.addTransferredBytes(-m_host.transferredBytes());
  UpdateStatusTexts(Speed.CurrentSpeed, 0);
}

void MainTimer::startTimedPause(int seconds) {
  Pause.start(seconds);
  m_host.setPauseDown(true);
}

void MainTimer::Pausefordisable1Click() {
  // Ending a running timed pause ends the pause it set; a pause by hand alone
  // stays.
  const bool timedPauseRan = Pause.TimedPauseActive;
  // The flag is read before this call, which ends the timed pause.
  Pause.disable();
  if (timedPauseRan) {
    m_host.setPauseDown(false);
  }
}

bool MainTimer::pauseForCustomMinutes(const QString &answer, int *minutes) {
  int value = 0;
  // An answer that cannot be read changes nothing: no pause starts and *minutes keeps its value.
  if (!TimedPause::parseCustomMinutes(answer, &value)) {
    return false;
  }
  if (minutes != nullptr) {
    *minutes = value;
  }
  // The pause counts in seconds: 15 minutes give 900.
  startTimedPause(value * 60);
  return true;
}

void MainTimer::mtb_scheduler_buttonClick(bool down) {
  m_host.setSchedulerDown(down);
  if (down) {
    transmitmsg(false, QStringLiteral("Scheduler enabled"), 0);
    m_host.Updatelog();
    // Checked at once; otherwise the schedule would wait for the next minute's step.
    m_host.schedulerchecking();
  } else {
    transmitmsg(false, QStringLiteral("Scheduler disabled"), 0);
    m_host.Updatelog();
    // Returns to the limit set by hand, in place of one the schedule may have left.
    m_host.SetspeedLimit(ManualSpeedLevel);
  }
}
