// The standby block asks logind on the bus given without waiting for the
// answer: the block is reported from the call after logind handed over its
// descriptor, a refusal or a silent logind never holds the event loop, and
// a failure is logged once however often the program asks again. The bus is
// a private one with the fake logind: nothing here reaches the machine's.
#include "shell/LogindStandbyBlocker.h"

#include "support/LoggedTexts.h"
#include "support/PrivateSystemBus.h"
#include "support/TestWaits.h"

#include <QDBusConnection>
#include <QElapsedTimer>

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
    bool blocked = false;
    for (int minute = 0; minute < 3; ++minute) {
      QElapsedTimer call;
      call.start();
      blocked = blocker.SetStandbyBlock(true);
      EXPECT_LT(call.elapsed(), testWaitMs(500)) << "the call waited for logind";
      if (!blocked) {
        // The answer, or the time-out of a silent logind, comes meanwhile.
        EXPECT_TRUE(spinUntil([&] { return !blocker.asking(); }, 10000));
      }
    }
    EXPECT_EQ(blocked, c.blocks);
    EXPECT_EQ(blocker.lastError().isEmpty(), c.blocks) << qPrintable(blocker.lastError());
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
    ASSERT_TRUE(spinUntil([&] { return !blocker.asking(); }, 10000));
    // Not blocked: the next take asks logind again.
    EXPECT_FALSE(blocker.SetStandbyBlock(true));
    ASSERT_TRUE(spinUntil([&] { return bus.calls().size() == 2; }, 10000));
    EXPECT_TRUE(spinUntil([&] { return blocker.SetStandbyBlock(true); }, 10000));
  }
  QDBusConnection::disconnectFromBus(name);
}

} // namespace standbytest
