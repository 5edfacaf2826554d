// The power methods reach logind's manager on the bus given, not
// interactive, and a refusal comes back as an error. The bus is a private
// one with the fake logind: nothing here reaches the machine's.
#include "shell/LogindPowerControl.h"

#include "support/PrivateSystemBus.h"
#include "support/TestWaits.h"

#include <QDBusConnection>
#include <QTimer>

#include <gtest/gtest.h>
#include <optional>

namespace {

// Asks and runs the event loop until the answer comes (at most 30 s).
std::optional<QString> ask(LogindPowerControl &power, PowerControl::Action action) {
  std::optional<QString> error;
  power.request(action, [&](const QString &why) { error = why; });
  spinUntil([&] { return error.has_value(); }, 30000);
  return error;
}

TEST(LogindPowerControl, EachActionCallsItsMethodAndARefusalIsAnError) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start({QStringLiteral("Hibernate")})) << qPrintable(bus.errorString());
  {
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("power-test"));
    ASSERT_TRUE(connection.isConnected());
    LogindPowerControl power(connection);
    EXPECT_EQ(ask(power, PowerControl::Action::PowerOff), QString());
    EXPECT_EQ(ask(power, PowerControl::Action::Suspend), QString());
    const std::optional<QString> error = ask(power, PowerControl::Action::Hibernate);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains("not allowed")) << qPrintable(*error);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("power-test"));
  EXPECT_EQ(bus.calls(), QStringList({"PowerOff false", "Suspend false", "Hibernate false"}));
}

TEST(LogindPowerControl, SilentLogindNeitherBlocksTheEventLoopNorStaysUnanswered) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start({QStringLiteral("silent:Suspend")})) << qPrintable(bus.errorString());
  {
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("silent-test"));
    ASSERT_TRUE(connection.isConnected());
    LogindPowerControl power(connection, 1500);
    std::optional<QString> error;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    power.request(PowerControl::Action::Suspend, [&](const QString &why) { error = why; });
    EXPECT_FALSE(error.has_value()); // not yet: the request returned at once
    ASSERT_TRUE(spinUntil([&] { return error.has_value(); }, 30000));
    EXPECT_FALSE(error->isEmpty());
    EXPECT_GT(ticks, 0); // the event loop ran while logind kept silent
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("silent-test"));
  EXPECT_EQ(bus.calls(), QStringList{"Suspend false"});
}

TEST(LogindPowerControl, WithoutABusNothingIsCalled) {
  LogindPowerControl power(QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/zendrik-bus"), QStringLiteral("no-bus")));
  const std::optional<QString> error = ask(power, PowerControl::Action::PowerOff);
  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->isEmpty());
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
