// The standby block asks logind on the bus given without waiting for the
// answer: the block is reported from the call after logind handed over its
// descriptor, a refusal or a silent logind never holds the event loop, and
// a failure is logged once however often the program asks again. With the
// main timer the block is let go at the first idle minute mark whenever
// logind's answer came, before or after the work ended. The bus is a private
// one with the fake logind: nothing here reaches the machine's.
#include "shell/LogindStandbyBlocker.h"

#include "MainTimerFakes.h"
#include "engine/nntp/DownloadQueues.h"
#include "foundation/Options.h"
#include "shell/MainTimer.h"
#include "stats/TSessionStats.h"
#include "support/LoggedTexts.h"
#include "support/PrivateSystemBus.h"
#include "support/TestWaits.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace standbytest {

struct StandbyCase {
  const char *name;
  QStringList refused; // the fake logind's refusals
  bool blocks;         // the block is taken
};

class LogindStandby : public ::testing::TestWithParam<StandbyCase> {};

TEST_P(LogindStandby, AsksWithoutWaitingAndLogsAFailureOnce) {
  const StandbyCase &c = GetParam();
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start(c.refused)) << qPrintable(bus.errorString());
  const QString name = QStringLiteral("standby-test-") + QString::fromLatin1(c.name);
  LogQueue.clear();
  {
    QDBusConnection connection = QDBusConnection::connectToBus(bus.address(), name);
    ASSERT_TRUE(connection.isConnected());
    LogindStandbyBlocker blocker(connection, 1000);
    // Three minutes of the main timer: each asks again while not blocked.
    // A refused or unanswered call is asked again only once its answer (or
    // its time-out) came, so a minute's call reaches logind meanwhile.
    bool blocked = false;
    for (int minute = 0; minute < 3; ++minute) {
      QElapsedTimer call;
      call.start();
      blocked = blocker.SetStandbyBlock(true);
      EXPECT_LT(call.elapsed(), testWaitMs(500)) << "the call waited for logind";
      if (c.blocks) {
        EXPECT_TRUE(spinUntil([&] { return blocked = blocker.SetStandbyBlock(true); }, 10000));
      } else {
        EXPECT_TRUE(spinUntil(
            [&] {
              blocked = blocked || blocker.SetStandbyBlock(true);
              return bus.calls().size() == minute + 1;
            },
            10000));
      }
    }
    EXPECT_EQ(blocked, c.blocks);
    EXPECT_FALSE(blocker.SetStandbyBlock(false));
  }
  QDBusConnection::disconnectFromBus(name);
  const QString logged = takeLogged();
  EXPECT_EQ(logged.count(QStringLiteral("Standby cannot be blocked")), c.blocks ? 0 : 1)
      << qPrintable(logged);
  const QStringList calls = bus.calls();
  ASSERT_FALSE(calls.isEmpty());
  EXPECT_EQ(calls.front(), QStringLiteral("Inhibit sleep:idle block"));
  // Taken once and held; a refusal is asked for again each minute.
  EXPECT_EQ(calls.size(), c.blocks ? 1 : 3) << qPrintable(calls.join(", "));
}

INSTANTIATE_TEST_SUITE_P(
    Logind, LogindStandby,
    ::testing::Values(StandbyCase{"Answered", {}, true},
                      StandbyCase{"Refused", {QStringLiteral("Inhibit")}, false},
                      StandbyCase{"Silent", {QStringLiteral("silent:Inhibit")}, false}),
    [](const ::testing::TestParamInfo<StandbyCase> &info) { return info.param.name; });

TEST(LogindStandbyBlocker, ReleasedBeforeTheAnswerCameTheBlockIsNotKept) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start()) << qPrintable(bus.errorString());
  const QString name = QStringLiteral("standby-release-test");
  {
    LogindStandbyBlocker blocker(QDBusConnection::connectToBus(bus.address(), name));
    EXPECT_FALSE(blocker.SetStandbyBlock(true));
    EXPECT_FALSE(blocker.SetStandbyBlock(false));
    ASSERT_TRUE(spinUntil([&] { return !bus.calls().isEmpty(); }, 10000));
    // The answer came after the release: logind sees its block let go.
    ASSERT_TRUE(spinUntil([&] { return bus.releases().size() == 1; }, 10000));
    // Not blocked: the next take asks logind again.
    EXPECT_FALSE(blocker.SetStandbyBlock(true));
    ASSERT_TRUE(spinUntil([&] { return bus.calls().size() == 2; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return blocker.SetStandbyBlock(true); }, 10000));
  }
  QDBusConnection::disconnectFromBus(name);
}

struct MainTimerStandbyCase {
  const char *name;
  bool slowLogind;      // logind answers after the work has ended
  int minutesOfWork;    // minute marks reached with work in the queue
  bool answerMeanwhile; // the event loop runs between the minute marks
};

class MainTimerStandby : public ::testing::TestWithParam<MainTimerStandbyCase> {};

// The real main timer with the real blocker: the queue has work for some
// minute marks, then none. At the first idle mark the block is let go,
// whether logind answered before that mark or only after it; nothing is
// asked again while idle.
TEST_P(MainTimerStandby, TheBlockIsLetGoAtTheFirstIdleMinute) {
  const MainTimerStandbyCase &c = GetParam();
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start(c.slowLogind ? QStringList{QStringLiteral("slow:Inhibit")} : QStringList{}))
      << qPrintable(bus.errorString());
  const QString name = QStringLiteral("standby-timer-") + QString::fromLatin1(c.name);
  {
    LogindStandbyBlocker blocker(QDBusConnection::connectToBus(bus.address(), name));
    QTemporaryDir dir;
    TOptions options;
    options.DownloadDir = dir.path();
    options.LowFreeSpace = 0;
    options.BlockStandby = false; // the block follows the work
    TSessionStats stats;
    ManualClock clock;
    MaxSpeedLearner learner;
    RecordingHost host;
    DownloadQueues queues;
    MainTimer timer(host, queues, options, stats, clock, blocker, learner);
    timer.setDataFolder(dir.path());
    timer.FreeSpace.setProbe([](const QString &) { return qint64(50'000); });
    timer.start();
    const auto minute = [&] {
      for (int i = 0; i < 120; ++i) {
        clock.advance(500);
        timer.OnMaintimer();
      }
    };
    host.partsLeft = true;
    for (int m = 0; m < c.minutesOfWork; ++m) {
      minute();
      if (c.answerMeanwhile) {
        // The take of the work's next minute finds the block held.
        ASSERT_TRUE(spinUntil([&] { return blocker.SetStandbyBlock(true); }, 10000));
      }
    }
    ASSERT_TRUE(spinUntil([&] { return !bus.calls().isEmpty(); }, 10000));
    ASSERT_EQ(bus.calls().value(0), QStringLiteral("Inhibit sleep:idle block"));
    EXPECT_TRUE(bus.releases().isEmpty()) << "let go while the work went on";
    host.partsLeft = false;
    minute();
    EXPECT_TRUE(spinUntil([&] { return bus.releases().size() == 1; }, 10000))
        << "the block is still held at an idle minute mark";
    // Idle minutes ask for nothing more.
    for (int m = 0; m < 2; ++m) {
      minute();
      spinUntil([] { return false; }, 100);
    }
    EXPECT_FALSE(timer.StandbyBlocked);
    EXPECT_EQ(bus.calls().size(), 1) << qPrintable(bus.calls().join(", "));
    EXPECT_EQ(bus.releases(), QStringList{QStringLiteral("Released sleep:idle block")});
  }
  QDBusConnection::disconnectFromBus(name);
}

INSTANTIATE_TEST_SUITE_P(
    Logind, MainTimerStandby,
    ::testing::Values(MainTimerStandbyCase{"AnsweredWithinTheMinute", false, 1, true},
                      MainTimerStandbyCase{"AnsweredAfterTheWorkEnded", true, 1, false},
                      MainTimerStandbyCase{"HeldForTwoMinutesOfWork", false, 2, true}),
    [](const ::testing::TestParamInfo<MainTimerStandbyCase> &info) { return info.param.name; });

} // namespace standbytest
