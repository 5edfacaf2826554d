/*
 * Drives the main timer with a manual clock and checks what it does each second and each minute,
 * then tests the pure helpers behind its texts, graph, tray icon and taskbar. The fixture wires
 * the timer to recording fakes and a temporary folder, and its run() feeds bytes, advances the
 * clock and fires the timer event in that order. No real time passes, so hours of timer work can
 * be replayed at once. Tests change options or fake fields between runs and read the outcome from
 * the timer, the host or the status file.
 */
#include "shell/MainTimer.h"

#include "MainTimerFakes.h"
#include "engine/nntp/DownloadQueues.h"
#include "foundation/Log.h"
#include "foundation/Options.h"
#include "stats/TSessionStats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class MainTimerFixture : public ::testing::Test {
protected:
  MainTimerFixture() : timer(host, queues, options, stats, clock, standby, learner) {
    options.DownloadDir = dir.path();
    options.LowFreeSpace = 0;
    options.MaxSpeed = 1000;
    timer.setDataFolder(dir.path());
    timer.setTitle("Zendrik Holvane Usenet 0.39.23");
    // The probe reads freeMB at each call, so a test can change the free space between two runs.
    timer.FreeSpace.setProbe([this](const QString &) { return freeMB; });
    timer.start();
  }
  // LogQueue outlives the fixture, so it is emptied here to keep one test's log lines out of the
  // next.
  ~MainTimerFixture() override { LogQueue.clear(); }

  // `seconds` seconds of 500 ms events, `bytesPerSecond` arriving each second.
  void run(int seconds, qint64 bytesPerSecond = 0) {
    // Two events make one second. The bytes are added before the second of them, so they are
    // already waiting when that event completes the second.
    for (int i = 0; i < seconds * 2; ++i) {
      if (i % 2 == 1) {
        queues.BytesSinceTick.add(bytesPerSecond);
      }
      clock.advance(500);
      timer.OnMaintimer();
    }
  }

  // Drops the three names that would clutter the list between the minute's jobs and keeps the rest
  // in call order.
  QStringList minuteCalls() const {
    QStringList out;
    for (const QString &c : host.calls) {
      if (c != "Updatelog" && c != "updatefinishlist" && c != "ShareSpeedLimit") {
        out << c;
      }
    }
    return out;
  }

  QTemporaryDir dir;
  TOptions options;
  TSessionStats stats;
  ManualClock clock;
  FakeStandby standby;
  MaxSpeedLearner learner;
  RecordingHost host;
  DownloadQueues queues;
  qint64 freeMB = 50'000;
  // Declared last on purpose: the constructor hands the timer the members above, so they must be
  // built before it and destroyed after it.
  MainTimer timer;
};

TEST(TickWrap, ElapsedAcrossTheWrap) {
  EXPECT_EQ(elapsedTicks(100, 600), 500u);
  // 99 ticks lead up to 0xffffffff, one more wraps to 0 and 50 follow, which makes 150. Unsigned
  // subtraction gives this without a special case.
  EXPECT_EQ(elapsedTicks(0xffffffffu - 99, 50), 150u);
}

TEST(SpeedRule, FourSamplesZeroAndBurst) {
  struct Case {
    std::vector<qint64> seconds;
    quint32 shown;
  } cases[] = {
      {{1000}, 1000},                   // a burst after idle shows itself
      {{1000, 2000}, 1250},             // (1000 * 3 + 2000) / 4
      {{1000, 2000, 3000, 4000}, 2500}, // then the mean of the last four
      {{1000, 2000, 0}, 0},             // a second without bytes shows 0 at once
      {{1000, 0, 4000}, 4000},          // and the next second with bytes fills all four
      {{1000, 0, 4000, 8000}, 5000},
  };
  for (const Case &c : cases) {
    // A new meter for each case, since the samples of the previous one would shift the mean. In
    // the last case 4000 fills all four samples, then 8000 replaces one: (4000 * 3 + 8000) / 4 =
    // 5000.
    SpeedMeter meter;
    for (qint64 bytes : c.seconds) {
      meter.addSecond(bytes, 1000);
    }
    EXPECT_EQ(meter.CurrentSpeed, c.shown);
  }
  SpeedMeter slow;
  EXPECT_EQ(slow.addSecond(3000, 1500), 2000u); // bytes over measured time
}

TEST_F(MainTimerFixture, SecondsAndMinutesComeFromMeasuredTickTime) {
  run(1, 10'000);
  EXPECT_EQ(timer.CurrentSpeed(), 10'000u);
  EXPECT_EQ(host.transferred, 10'000);
  EXPECT_EQ(stats.TransferredBytes, 10'000);
  // 10,000 / 1024 is 9.77, shown with one decimal.
  EXPECT_EQ(timer.SpeedText, "9.8 KB/s");
  // Completes the first minute: 60 seconds of 10,000 bytes give the row's 600,000 bytes and its
  // average of 10,000 per second.
  run(59, 10'000);
  EXPECT_EQ(timer.MinuteTicks, 1u);
  EXPECT_EQ(timer.MinuteBytes, 0); // written with the minute's row
  EXPECT_TRUE(host.calls.contains("AddSpeedHistoryRecord 10000 600000"));
  // A slow event only delays the next tick, the wrap of the tick counter
  // changes nothing.
  clock.setMonotonicMs(0xffffffffu - 200);
  // Moves the timer's last reading along with the clock, so the jump itself is not counted as
  // elapsed time. The run that follows then crosses the wrap within its first 500 ms event.
  timer.LastTick = clock.tickCount();
  run(1);
  EXPECT_EQ(timer.CurrentSpeed(), 0u);
  EXPECT_EQ(timer.EtaText, "Unknown");
}

TEST_F(MainTimerFixture, MinuteRunsItsJobsInOrder) {
  // Intervals of one minute make these jobs due together, so their order shows in a single minute.
  options.AutoCleanupTime = 1;
  options.CheckForNewVersion = true;
  options.CheckForNewVersionMinutes = 1;
  options.ArticleCacheSize = 1'000'000;
  options.Savequeuetime = 1;
  options.MonitorFolderForNZBfiles = true;
  host.scheduler = true;
  run(59, 100);
  // Clears what the first 59 seconds recorded; the next second completes the minute, and its jobs
  // stand alone in the list.
  host.calls.clear();
  run(1, 100);
  const QStringList expected = {"cleanup",
                                "version",
                                "FlushOldCachedArticles",
                                "downloadtreeSave",
                                "schedulerchecking",
                                "Savelogbuffer",
                                "ScanMonitorFolder",
                                "AddSpeedHistoryRecord 100 6000",
                                "ShutdownWhenDoneCheck 1"};
  // The final 1 passes on the true that ScanMonitorFolder returned, and 6000 is 60 seconds of 100
  // bytes.
  EXPECT_EQ(minuteCalls(), expected);
}

TEST_F(MainTimerFixture, FailingJobNeitherStallsTheTimerNorRepeatsTheMinute) {
  options.Savequeuetime = 1;
  host.throwInSave = true;
  run(60);
  // Two more seconds would show a repeat if the exception had left the minute unfinished.
  run(2);
  EXPECT_EQ(host.calls.count("downloadtreeSave"), 1);
  EXPECT_TRUE(host.calls.contains("ShutdownWhenDoneCheck 0")); // the rest of the minute ran
  EXPECT_EQ(host.calls.last(), "Updatelog");
  // 60 + 2 + 58 seconds end the second minute, where the save is tried again even though the first
  // one threw.
  run(58);
  EXPECT_EQ(host.calls.count("downloadtreeSave"), 2);
}

TEST_F(MainTimerFixture, TotalsEveryTenthMinuteAndPruneEvery360) {
  for (int minute = 1; minute <= 360; ++minute) {
    run(60);
  }
  // 360 minutes hold 36 tens, one full 360 and three spans of 120.
  EXPECT_EQ(host.calls.count("SaveMiscStats"), 36);
  EXPECT_EQ(host.calls.count("PruneDownloadHistory"), 1);
  EXPECT_EQ(host.calls.count("RequestQuotaAsync"), 3); // every 120 idle minutes
}

TEST_F(MainTimerFixture, StandbyBlockFollowsTheWork) {
  struct Case {
    bool blockOption, decoderIdle, par2Idle;
    bool partsLeft;
    bool blocked;
  } cases[] = {
      {true, true, true, false, true},   {false, true, true, false, false},
      {false, false, true, false, true}, {false, true, false, false, true},
      {false, true, true, true, true},
  };
  for (const Case &c : cases) {
    // Starts from the opposite state, so a case passes only if the timer really changes it.
    timer.StandbyBlocked = !c.blocked;
    options.BlockStandby = c.blockOption;
    host.decoderIsIdle = c.decoderIdle;
    host.par2Idle = c.par2Idle;
    host.partsLeft = c.partsLeft;
    host.remaining = 0; // the byte estimate says nothing about the work left
    run(60);
    EXPECT_EQ(timer.StandbyBlocked, c.blocked);
  }
  standby.works = false; // logind missing: the state stays as it is
  // The work left asks for a block, but the fake answers false, and the timer must keep that
  // answer rather than its own request.
  timer.StandbyBlocked = false;
  host.partsLeft = true;
  run(60);
  EXPECT_FALSE(timer.StandbyBlocked);
}

TEST_F(MainTimerFixture, FreeSpaceGuardActsOnceAndRearms) {
  options.LowFreeSpace = 1000;
  host.scheduler = true;
  freeMB = 500;
  // 500 is below the limit of 1000, so the guard presses pause and releases the scheduler.
  run(3);
  EXPECT_TRUE(host.paused);
  EXPECT_FALSE(host.scheduler);
  EXPECT_TRUE(timer.FreeSpace.FreeSpaceLow);
  host.paused = false; // the user resumes while still low: nothing more
  run(1);
  EXPECT_FALSE(host.paused);
  // Rising above the limit clears the warning, and that arms the guard for the next drop.
  freeMB = 2000;
  run(1);
  EXPECT_FALSE(timer.FreeSpace.LowSpaceWarned);
  // The guard's text divides by 1000, so 2000 MB reads 2.00 GB; the status file divides by 1024.
  EXPECT_EQ(timer.FreeSpace.FreeSpaceText, " Free: 2.00 GB");
  freeMB = 10;
  run(1);
  EXPECT_TRUE(host.paused);
}

TEST(FreeSpaceProbe, MissingFolderCountsItsParent) {
  QTemporaryDir dir;
  // The path does not exist, so the figure has to come from a folder above it. The real disk is
  // asked here, not the fixture's probe.
  EXPECT_GT(FreeSpaceGuard::freeMegabytes(dir.filePath("not/yet/there")), 0);
}

TEST_F(MainTimerFixture, StatusFileIsWrittenAndObeyed) {
  options.StatusXML = true;
  const QString path = QDir(dir.path()).filePath("zendrik_status.xml");
  run(1, 2048);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  file.close();
  EXPECT_TRUE(text.startsWith("<?xml version = \"1.0\" encoding = \"utf-8\"?>\r\n<zendrik>\r\n"));
  EXPECT_TRUE(text.contains("  <CurrentSpeed>2 KB/s</CurrentSpeed>\r\n"));
  EXPECT_TRUE(text.contains("  <connect>true</connect>\r\n"));
  // One CRLF for each of the file's eleven lines.
  EXPECT_EQ(text.count("\r\n"), 11);

  // Each edit starts from the text first read, where connect is true, so the replacement finds its
  // tag whatever the timer has written since. The file is closed when the lambda returns, before
  // the next run reads it. A failed ASSERT leaves only the lambda, not the test.
  auto rewrite = [&](const QByteArray &value) {
    QByteArray edited = text;
    edited.replace("<connect>true</connect>", "<connect>" + value + "</connect>");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(edited);
  };
  rewrite("false");
  run(1);
  EXPECT_EQ(host.connectClicks, 1);
  EXPECT_FALSE(host.isConnected);
  // The value is compared with its case: "TRUE" causes no click although the host is disconnected.
  rewrite("TRUE");
  run(1);
  EXPECT_EQ(host.connectClicks, 1);
  rewrite("true");
  run(1);
  EXPECT_TRUE(host.isConnected);

  options.StatusXML = false; // off: neither read nor written
  // The file is removed first, so its absence after two seconds proves that none was written.
  QFile::remove(path);
  run(2);
  EXPECT_FALSE(QFile::exists(path));
}

TEST(StatusFileBytes, ElevenLinesWithFreeSpaceIn1024ths) {
  TStatusFileValues v;
  v.Limit = "No limit";
  v.Speed = "1.5 MB/s";
  v.QueueSize = "12.00 MB";
  v.Eta = "3m 2s";
  v.FreeMegabytes = 2048;
  v.Connected = false;
  EXPECT_EQ(StatusFile::build(v), QByteArray("<?xml version = \"1.0\" encoding = \"utf-8\"?>\r\n"
                                             "<zendrik>\r\n"
                                             "  <title>zendrik status</title>\r\n"
                                             "  <description>Stats from zendrik</description>\r\n"
                                             "  <limit>No limit</limit>\r\n"
                                             "  <CurrentSpeed>1.5 MB/s</CurrentSpeed>\r\n"
                                             "  <QueueSize>12.00 MB</QueueSize>\r\n"
                                             "  <ETA>3m 2s</ETA>\r\n"
                                             "  <FreeSpace> Free: 2.00 GB</FreeSpace>\r\n"
                                             "  <connect>false</connect>\r\n"
                                             "</zendrik>\r\n"));
  // The value runs from the first opening tag to the next tag or the end of the text. The first of
  // two tags wins, a missing closing tag is accepted, and no tag gives an empty string.
  EXPECT_EQ(StatusFile::connectValue("x<connect>true</connect><connect>false"), "true");
  EXPECT_EQ(StatusFile::connectValue("<connect>true"), "true");
  EXPECT_EQ(StatusFile::connectValue("nothing"), "");
}

TEST_F(MainTimerFixture, TimedPauseCountsDownAndReleasesPause) {
  timer.Pause.BaseHint = "Pause downloading";
  timer.startTimedPause(5400);
  EXPECT_TRUE(host.paused);
  // 5399 seconds remain: one hour leaves 1799, which is 29 whole minutes.
  run(1);
  EXPECT_EQ(timer.Pause.PauseHint, "Pause downloading\r\n[1 hour, 29 minutes remaining]");
  // -1 is no valid result, so the later 0 shows that the call wrote it.
  int minutes = -1;
  EXPECT_FALSE(timer.pauseForCustomMinutes("abc"));
  EXPECT_FALSE(timer.pauseForCustomMinutes(""));
  // Too large for a 32-bit int, and refused like text that is no number. Blanks around a number
  // are accepted.
  EXPECT_FALSE(timer.pauseForCustomMinutes("99999999999"));
  ASSERT_TRUE(timer.pauseForCustomMinutes(" 0 ", &minutes));
  EXPECT_EQ(minutes, 0);
  run(1); // 0 pauses and resumes at the next second
  EXPECT_FALSE(host.paused);
  EXPECT_EQ(timer.Pause.PauseHint, "Pause downloading");
}

// Minutes are rounded down, so 119 seconds read as 1 and 59 as 0. Hours appear from 3600 seconds
// on, and only a count of 1 takes the singular.
TEST(TimedPauseText, Countdown) {
  struct Case {
    int left;
    const char *text;
  } cases[] = {{5399, "[1 hour, 29 minutes remaining]"},
               {119, "[1 minute remaining]"},
               {59, "[0 minutes remaining]"},
               {7200, "[2 hours, 0 minutes remaining]"}};
  for (const Case &c : cases) {
    EXPECT_EQ(TimedPause::countdownText(c.left), c.text);
  }
}

TEST(StatusBarTexts, SpeedModesAndCaption) {
  // Modes 0 and 1 count bytes in 1024ths, 2 and 3 count bits in 1000ths: 1,250,000 * 8 / 1,000,000
  // is 10 Mb/s. Modes 4 and 5 choose the unit by size, and 6, which is no known mode, gives an
  // empty text.
  struct Case {
    int mode;
    quint32 speed;
    const char *text;
  } cases[] = {{0, 1536, "1.5 KB/s"},   {1, 1572864, "1.5 MB/s"}, {2, 1000, "8 Kb/s"},
               {3, 1250000, "10 Mb/s"}, {4, 2048, "2 KB/s"},      {4, 2097152, "2 MB/s"},
               {5, 1000, "8 Kb/s"},     {5, 250000, "2 Mb/s"},    {6, 1, ""}};
  for (const Case &c : cases) {
    EXPECT_EQ(speedText(c.mode, c.speed), c.text) << c.mode;
  }
  TCaptionInputs in;
  in.Title = "T";
  in.Connected = true;
  in.Speed = "S";
  in.Eta = "E";
  in.ShowInfoInApplicationsCaption = true;
  // Swaps the two in the caption only; the tray hint keeps speed before ETA.
  in.InvertETASpeed = true;
  TCaptionTexts t = captionTexts(in);
  EXPECT_EQ(t.Caption, "T - E - S");
  EXPECT_EQ(t.TrayHint, "T\nS\nE"); // the tool tip's lines
  EXPECT_EQ(t.Taskbar, "T");
  // Paused takes the place of both speed and ETA, although their texts are still set.
  in.Paused = true;
  in.InvertInfo = true;
  in.ShowInfoInTaskbar = true;
  t = captionTexts(in);
  EXPECT_EQ(t.Caption, "Paused - T");
  EXPECT_EQ(t.TrayHint, "T\nPaused");
  EXPECT_EQ(t.Taskbar, "Paused - T");
}

TEST(SpeedGraphAndTray, PolygonShiftsAndScaleNeverDividesByZero) {
  SpeedGraph graph;
  graph.reset(16);
  // 512 KB/s on a scale of 1024 KB/s is half of 16 pixels, so the new points rise by 8. The points
  // at x 120 and 119 carry the new value; the one at 118 is still on the base line.
  graph.addSecond(512 * 1024, true, 0, 1024);
  EXPECT_EQ(graph.polygon()[1], QPoint(120, 15 - 8));
  EXPECT_EQ(graph.polygon()[2], QPoint(119, 15 - 8));
  EXPECT_EQ(graph.polygon()[3], QPoint(118, 16));
  EXPECT_EQ(graph.polygon()[0], QPoint(120, 16));
  EXPECT_EQ(graph.polygon()[123], QPoint(-1, 16));
  EXPECT_EQ(graph.LimitLineY, 16);
  // A maximum of 0 must give the lowest active icon instead of a division. Half the maximum gives
  // 1 + 8 = 9, and anything above it stops at 17.
  EXPECT_EQ(trayIconIndex(true, true, 0, 0), 1);
  EXPECT_EQ(trayIconIndex(true, true, 512 * 1024, 1024), 9);
  EXPECT_EQ(trayIconIndex(true, true, 1u << 30, 1), 17);
  EXPECT_EQ(trayIconIndex(true, false, 1000, 1), 0);
  EXPECT_EQ(trayIconIndex(false, true, 1000, 1), 0);
}

TEST(Taskbar, OverlayPrecedenceAndProgress) {
  TaskbarProgress bar;
  TaskbarProgress::Inputs in;
  in.PauseDown = true;
  in.SchedulerDown = true;
  bar.update(in);
  EXPECT_EQ(bar.Overlay, 3);
  in.ShutdownDown = true;
  in.ConnectDown = true;
  in.CollectionTotal = 200;
  in.CollectionRemaining = 50;
  bar.update(in);
  EXPECT_EQ(bar.Overlay, 4);
  EXPECT_TRUE(bar.ProgressVisible);
  // (200 - 50) / 200 is 75 percent done.
  EXPECT_EQ(bar.ProgressPercent, 75);
  // The other inputs would still select 4, so a 1 after the update shows that this overlay takes
  // precedence.
  bar.setPostProcessingOverlay(1);
  bar.update(in);
  EXPECT_EQ(bar.Overlay, 1); // the post-processing's overlay stays
}

} // namespace
