/*
 * Drives ConnectionControl with fake workers and a hand-set clock, so that schedule checks,
 * connecting and stopping run without a network or real time. The fixture's tests write a level
 * into a weekday and hour cell of the options, call schedulerchecking() and read the buttons,
 * speed limit, rows and worker count. The plain tests build their own control to look at worker
 * slots, the add-thread menu and a worker that does not end. The fake factory's counters outlive
 * the workers, so they can still be checked after a disconnect.
 */
#include "SchedulerFakes.h"
#include "foundation/Options.h"
#include "support/ManualClock.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Scheduler : public ::testing::Test {
protected:
  Scheduler() : control(factory, servers) {
    options.MaxSpeed = 1000;
    options.DownloadThreadPriority = 4;
    // The lambda reads the options when it is called, so a level a test writes after construction
    // still reaches the next check.
    control.setSettingsSource([this] { return TConnectionControlSettings::fromOptions(options); });
    control.setClock(clock);
    control.setPauseHolds([this] { return timedPause; });
  }
  // Wednesday 2026-12-16 at 14:30 local time.
  void setLevel(int level) { options.WeekSchedule[2][14] = quint8(level); }

  TOptions options;
  // Two slots plus one give the 3 workers the fixture's tests expect. Servers and factory are
  // declared before control because its constructor takes both, and members are initialised in
  // declaration order.
  TMultiservers servers{{fakeServer("one", "2")}, {fakeServer("two", "1")}};
  FakeWorkerFactory factory;
  ConnectionControl control;
  ManualClock clock{QDateTime(QDate(2026, 12, 16), QTime(14, 30))};
  bool timedPause = false;
};

} // namespace

TEST_F(Scheduler, ConnectsReleasesPauseAndSetsTheLevel) {
  struct Case {
    int level;
    bool paused; // a timed pause runs
    bool connected;
    bool pauseDown;
    qint32 limit;
  };
  // With MaxSpeed 1000 each level is worth 100,000, so 7 gives 700,000; level 10 gives 0 instead
  // of 1,000,000. Levels 0 and 11 both leave the control disconnected and the pause button as it
  // was.
  const QList<Case> cases = {{10, false, true, false, 0},
                             {7, true, true, true, 700'000},
                             {0, false, false, true, 0},
                             {11, false, false, true, 0}};
  for (const Case &c : cases) {
    control.setConnected(false);
    // Pressed before each check, so a release can only come from the scheduler; a running timed
    // pause keeps it down.
    control.PauseButtonDown = true;
    control.GlobalSpeedLimit = 0;
    timedPause = c.paused;
    setLevel(c.level);
    control.schedulerchecking();
    EXPECT_EQ(control.ConnectButtonDown, c.connected) << c.level;
    EXPECT_EQ(control.count(), c.connected ? 3 : 0);
    EXPECT_EQ(control.PauseButtonDown, c.pauseDown) << c.level;
    EXPECT_EQ(control.GlobalSpeedLimit, c.limit) << c.level;
    EXPECT_EQ(control.ChosenSpeedLevel, 0);
  }
}

TEST_F(Scheduler, CheckWhileConnectedMakesNoNewWorkers) {
  setLevel(3);
  control.schedulerchecking();
  control.schedulerchecking();
  EXPECT_EQ(factory.made, 3);
  EXPECT_EQ(control.rows().size(), 3);
  EXPECT_FALSE(control.ConnectionsStopped);

  // Next hour's level 0 disconnects.
  options.WeekSchedule[2][15] = 0;
  // One hour moves the clock from 14:30 to 15:30, into the cell just set to 0.
  clock.advance(3600 * 1000);
  control.schedulerchecking();
  EXPECT_FALSE(control.ConnectButtonDown);
  EXPECT_EQ(control.count(), 0);
  EXPECT_TRUE(control.rows().isEmpty());
  EXPECT_TRUE(control.ConnectionsStopped);
}

TEST_F(Scheduler, DayOfWeekPicksItsRow) {
  // Rows count from Monday as 0, so Sunday is 6; minutes do not matter, as 9:59 still reads hour
  // 9.
  options.WeekSchedule[6][9] = 2; // Sunday 09:00
  clock.setNow(QDateTime(QDate(2026, 12, 20), QTime(9, 59)));
  control.schedulerchecking();
  EXPECT_TRUE(control.ConnectButtonDown);
  EXPECT_EQ(control.GlobalSpeedLimit, 200'000);
}

TEST(Connections, SlotsPerGroupUpToTheLimit) {
  TMultiservers servers{{fakeServer("first", "150")},
                        {fakeServer("off", "5", false), fakeServer("second-of-off", "5")},
                        {fakeServer("bad", "many")},
                        {fakeServer("second", "100")}};
  servers[0][0].UseSSL = true;
  FakeWorkerFactory factory;
  ConnectionControl control(factory, servers);
  TOptions options;
  options.DownloadThreadPriority = 5;
  control.setSettingsSource(
      [&options] { return TConnectionControlSettings::fromOptions(options); });

  control.setConnected(true);
  // Group one fills 150 slots and the last group gets the 50 left of 200, not its 100. A group
  // whose first server is off gets none, even with a second server that is on, and neither does a
  // count that is not a number.
  ASSERT_EQ(control.count(), 200);
  EXPECT_EQ(factory.servers.count("first"), 150);
  EXPECT_EQ(factory.servers.count("second"), 50);
  EXPECT_EQ(factory.priorities.first(), 5);
  EXPECT_EQ(control.rows()[149].Server, "first");
  EXPECT_EQ(control.rows()[150].Server, "second");
  EXPECT_EQ(control.rows()[0].Number, "1");
  EXPECT_EQ(control.rows()[0].Action, "Idle");
  EXPECT_EQ(control.rows()[0].Ssl, 1);

  const QList<TAddThreadItem> menu = control.BuildAddThreadMenu();
  ASSERT_EQ(menu.size(), 3);
  EXPECT_EQ(menu[0].Caption, "first");
  // Group numbers start at 1 and keep their gaps: group 2 is left out as its first server is off,
  // while group 3 is offered although its count gave no workers.
  EXPECT_EQ(menu[1].GroupNumber, 3);
  EXPECT_EQ(menu[2].GroupNumber, 4);

  control.AddConnectionThread(1); // full: nothing more
  EXPECT_EQ(control.count(), 200);

  // Only the worker busy with XPAT is aborted; its idle neighbour is left alone, and the waiting
  // jobs are dropped as well.
  fake(control, 7)->task = "XPAT";
  JobQueue<TXoverJob> xoverJobs;
  control.setXoverJobs(xoverJobs);
  xoverJobs.push({"alt.test", 1, 1});
  control.AbortXPATThreads();
  EXPECT_EQ(fake(control, 7)->xpatAborts, 1);
  EXPECT_EQ(fake(control, 8)->xpatAborts, 0);
  EXPECT_TRUE(xoverJobs.isEmpty());

  control.setConnected(false);
  EXPECT_EQ(control.count(), 0);
  EXPECT_TRUE(control.rows().isEmpty());

  control.setConnected(true);
  control.AddConnectionThread(4);
  EXPECT_EQ(control.count(), 200);
}

// Disconnect waits for the workers while the event loop runs: a click on
// Connect or the scheduler's minute check that comes meanwhile starts no
// worker and frees none that is being waited for; Disconnect ends with no
// worker and no row, and the next Connect works as ever.
TEST_F(Scheduler, DisconnectIsNotReenteredFromItsWait) {
  setLevel(5);
  factory.census.waitServesEvents = true;
  control.setConnected(true);
  ASSERT_EQ(control.count(), 3);
  ASSERT_EQ(factory.census.alive, 3);
  int clicks = 0;
  // Zero timers fire only once events are served, which first happens inside the wait of
  // setConnected(false) below, so all three calls land in the middle of the disconnect.
  QTimer::singleShot(0, [&] { clicks += control.setConnected(true) ? 1 : 0; });
  QTimer::singleShot(0, [&] { control.schedulerchecking(); });
  QTimer::singleShot(0, [&] { control.AddConnectionThread(1); });
  control.setConnected(false);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(control.ConnectButtonDown);
  EXPECT_EQ(control.count(), 0);
  EXPECT_TRUE(control.rows().isEmpty());
  EXPECT_EQ(factory.census.alive, 0);
  EXPECT_EQ(factory.census.freedWhileWaitedFor, 0);
  EXPECT_EQ(factory.made, 3);

  control.schedulerchecking();
  EXPECT_TRUE(control.ConnectButtonDown);
  EXPECT_EQ(control.count(), 3);
  EXPECT_EQ(factory.census.alive, 3);
}

TEST(Connections, HungWorkerIsNotFreedWhileRunning) {
  TMultiservers servers{{fakeServer("one", "2")}};
  FakeWorkerFactory factory;
  factory.endsWhenAsked = false;
  ConnectionControl control(factory, servers);
  // With no time to wait and a worker that ignores the request, stopping reports false, yet the
  // control no longer lists the worker.
  control.setStopTimeout(0);
  control.setConnected(true);
  EXPECT_FALSE(control.StopConnectionThreads());
  EXPECT_EQ(control.count(), 0);
  EXPECT_EQ(control.worker(1), nullptr);
}
