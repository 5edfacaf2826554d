#include "shell/LogindPowerControl.h"

#include <QDBusMessage>
#include <QDBusReply>

LogindPowerControl::LogindPowerControl(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool LogindPowerControl::request(Action action, QString *error) {
  if (!m_bus.isConnected()) {
    *error = QStringLiteral("no system bus");
    return false;
  }
  const QString method = action == Action::PowerOff    ? QStringLiteral("PowerOff")
                         : action == Action::Hibernate ? QStringLiteral("Hibernate")
                                                       : QStringLiteral("Suspend");
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), method);
  call << false; // not interactive
  const QDBusReply<void> reply = m_bus.call(call, QDBus::Block, 10000);
  if (!reply.isValid()) {
    *error = reply.error().message();
    return false;
  }
  return true;
}
