// The power methods reach logind's manager on the bus given, not
// interactive, and a refusal comes back as an error. The bus is a private
// one with the fake logind: nothing here reaches the machine's.
#include "shell/LogindPowerControl.h"

#include "support/PrivateSystemBus.h"

#include <QDBusConnection>

#include <gtest/gtest.h>

namespace {

TEST(LogindPowerControl, EachActionCallsItsMethodAndARefusalIsAnError) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start({QStringLiteral("Hibernate")})) << qPrintable(bus.errorString());
  {
    QDBusConnection connection =
        QDBusConnection::connectToBus(bus.address(), QStringLiteral("power-test"));
    ASSERT_TRUE(connection.isConnected());
    LogindPowerControl power(connection);
    QString error;
    EXPECT_TRUE(power.request(PowerControl::Action::PowerOff, &error)) << qPrintable(error);
    EXPECT_TRUE(power.request(PowerControl::Action::Suspend, &error)) << qPrintable(error);
    EXPECT_FALSE(power.request(PowerControl::Action::Hibernate, &error));
    EXPECT_TRUE(error.contains("not allowed")) << qPrintable(error);
  }
  QDBusConnection::disconnectFromBus(QStringLiteral("power-test"));
  EXPECT_EQ(bus.calls(), QStringList({"PowerOff false", "Suspend false", "Hibernate false"}));
}

TEST(LogindPowerControl, WithoutABusNothingIsCalled) {
  LogindPowerControl power(QDBusConnection::connectToBus(
      QStringLiteral("unix:path=/nonexistent/zendrik-bus"), QStringLiteral("no-bus")));
  QString error;
  EXPECT_FALSE(power.request(PowerControl::Action::PowerOff, &error));
  EXPECT_FALSE(error.isEmpty());
  QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
