/*
 * Holds off standby by keeping a file descriptor from logind open. SetStandbyBlock() notes the
 * wish in m_wanted and starts a call at most once at a time; answered() keeps the descriptor if
 * the block is still wanted, and closing m_fd ends the block.
 */
#include "shell/LogindStandbyBlocker.h"

#include "foundation/Log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <unistd.h>

LogindStandbyBlocker::LogindStandbyBlocker(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

LogindStandbyBlocker::~LogindStandbyBlocker() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

// True only when the descriptor is already held, so the call that starts the request returns false
// and a later one returns true.
bool LogindStandbyBlocker::SetStandbyBlock(bool block) {
  m_wanted = block;
  if (!block) {
    if (m_fd >= 0) {
      ::close(m_fd);
      m_fd = -1;
    }
    return false; // an answer still on its way is let go when it comes
  }
  if (m_fd >= 0) {
    return true;
  }
  // A second call would bring a second descriptor for the same block.
  if (m_pending) {
    return false;
  }
  if (!m_bus.isConnected()) {
    const QString why = m_bus.lastError().message();
    failed(why.isEmpty() ? QStringLiteral("no system bus") : why);
    return false;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep:idle") << QStringLiteral("Zendrik") << QStringLiteral("Downloading")
       << QStringLiteral("block");
  m_pending = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(call, m_timeoutMs));
  // The lambda can use this because m_pending owns the watcher: if this object goes first, the
  // watcher goes with it.
  QObject::connect(m_pending.get(), &QDBusPendingCallWatcher::finished,
                   [this](QDBusPendingCallWatcher *watcher) { answered(watcher); });
  return false;
}

void LogindStandbyBlocker::answered(QDBusPendingCallWatcher *call) {
  const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
  // Deleted later: this runs inside the watcher's own signal.
  m_pending.release()->deleteLater();
  if (reply.isError() || !reply.value().isValid()) {
    failed(reply.isError() ? reply.error().message() : QStringLiteral("no file descriptor"));
    return;
  }
  if (m_wanted && m_fd < 0) {
    // The reply closes its own descriptor when it is destroyed, so a duplicate is kept. Should
    // dup() fail, m_fd stays -1 and the next take asks again.
    m_fd = ::dup(reply.value().fileDescriptor());
  }
  // Else the block was released meanwhile: the descriptor closes with the
  // reply, and with it logind's block.
}

void LogindStandbyBlocker::failed(const QString &error) {
  if (!m_failureLogged) {
    m_failureLogged = true;
    transmitmsg(false, QStringLiteral("Standby cannot be blocked: ") + error, 2);
  }
}
