#include "shell/LogindStandbyBlocker.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

LogindStandbyBlocker::LogindStandbyBlocker() = default;

LogindStandbyBlocker::~LogindStandbyBlocker() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

bool LogindStandbyBlocker::SetStandbyBlock(bool block) {
  if (!block) {
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
    return false;
  }
  if (m_fd >= 0) {
    return true;
  }
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) {
    m_error = QStringLiteral("no system bus");
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:idle") << QStringLiteral("Zendrik") << QStringLiteral("Downloading")
       << QStringLiteral("block");
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus.call(call, QDBus::Block, 5000);
  if (!reply.isValid() || !reply.value().isValid()) {
    m_error = reply.error().message();
    return false;
  }
  m_fd = ::dup(reply.value().fileDescriptor());
  return m_fd >= 0;
}
