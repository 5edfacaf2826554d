// The launcher's progress and count go out as the LauncherEntry Update
// signal on a private session bus of our own (dbus-daemon on a Unix socket),
// once per change.
#include "shell/LauncherEntry.h"

#include "support/TestWaits.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

// Checks what LauncherEntry::update puts on the bus by listening from a second connection.
// PrivateBus starts the daemon and supplies its address, the sender connection is given to the
// launcher, and the listener passes each matching signal to SignalLog, whose messages are then
// unpacked. The listener must be connected before the first update, since D-Bus does not replay
// signals to late subscribers.
class SignalLog : public QObject {
  Q_OBJECT
public:
  QList<QDBusMessage> received;
public slots:
  void update(const QDBusMessage &message) { received << message; }
};

// A session bus only this test uses.
class PrivateBus {
public:
  // The daemon prints its address on standard output (descriptor 1), and --nofork keeps it the
  // direct child that the destructor terminates. If it fails to start or prints nothing in time,
  // the address stays empty and the test stops there.
  PrivateBus() {
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {"--session", "--nofork", "--print-address=1", "--nopidfile"});
    if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(testWaitMs(10000))) {
      m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
  }
  ~PrivateBus() {
    m_daemon.terminate();
    m_daemon.waitForFinished(testWaitMs(5000));
  }
  QString address() const { return m_address; }

private:
  QProcess m_daemon;
  QString m_address;
};

} // namespace

TEST(LauncherEntry, SendsProgressAndCountOncePerChange) {
  if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
    GTEST_SKIP() << "dbus-daemon is not installed";
  }
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  // Qt keeps connections by name, so sender and listener need different names to be two separate
  // connections.
  QDBusConnection sender = QDBusConnection::connectToBus(bus.address(), QStringLiteral("sender"));
  QDBusConnection listener =
      QDBusConnection::connectToBus(bus.address(), QStringLiteral("listener"));
  ASSERT_TRUE(sender.isConnected());
  ASSERT_TRUE(listener.isConnected());
  SignalLog log;
  // The empty service name accepts the signal from whichever connection emits it.
  ASSERT_TRUE(listener.connect(QString(), QString::fromLatin1(LauncherEntry::ObjectPath),
                               QString::fromLatin1(LauncherEntry::Interface),
                               QStringLiteral("Update"), &log, SLOT(update(QDBusMessage))));

  {
    LauncherEntry launcher(QStringLiteral("zendrik.desktop"), sender);
    EXPECT_TRUE(launcher.update({true, 42, 3, false}));
    EXPECT_FALSE(launcher.update({true, 42, 3, false})); // no change, nothing sent
    EXPECT_TRUE(launcher.update({false, 0, 0, false}));
    EXPECT_EQ(launcher.sentSignals(), 2);
    // Signals reach the log only while the event loop runs. Both must have arrived before
    // received[0] and received[1] are read.
    ASSERT_TRUE(spinUntil([&] { return log.received.size() == 2; }, 5000)) << log.received.size();
  }
  const QList<QVariant> first = log.received[0].arguments();
  ASSERT_EQ(first.size(), 2);
  EXPECT_EQ(first[0].toString(), QStringLiteral("application://zendrik.desktop"));
  // The nested map arrives as a QDBusArgument, which qdbus_cast unpacks.
  const QVariantMap props = qdbus_cast<QVariantMap>(first[1]);
  EXPECT_TRUE(props.value("progress-visible").toBool());
  // The update takes a percentage and the signal carries a fraction: 42 becomes 0.42.
  EXPECT_DOUBLE_EQ(props.value("progress").toDouble(), 0.42);
  EXPECT_TRUE(props.value("count-visible").toBool());
  EXPECT_EQ(props.value("count").toLongLong(), 3);
  const QVariantMap second = qdbus_cast<QVariantMap>(log.received[1].arguments().value(1));
  EXPECT_FALSE(second.value("progress-visible").toBool());
  EXPECT_FALSE(second.value("count-visible").toBool());
  QDBusConnection::disconnectFromBus(QStringLiteral("sender"));
  QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

TEST(LauncherEntry, NoBusSendsNothing) {
  // No connection was registered under this name, so the object is a disconnected one.
  LauncherEntry launcher(QStringLiteral("zendrik.desktop"),
                         QDBusConnection(QStringLiteral("never connected")));
  EXPECT_FALSE(launcher.update({true, 10, 1, false}));
  EXPECT_EQ(launcher.sentSignals(), 0);
}

#include "LauncherEntryTest.moc"
