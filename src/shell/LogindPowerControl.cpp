/*
 * Asks logind to power off, hibernate or suspend and passes the outcome to the caller's callback
 * as a text, empty on success. Without a bus the callback runs before request() returns; otherwise
 * it runs from the event loop once the call has ended.
 */
#include "shell/LogindPowerControl.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

LogindPowerControl::LogindPowerControl(QDBusConnection bus, int timeoutMs)
    : m_bus(std::move(bus)), m_timeoutMs(timeoutMs) {}

void LogindPowerControl::request(Action action, Answer answer) {
  if (!m_bus.isConnected()) {
    answer(QStringLiteral("no system bus"));
    return;
  }
  const QString method = action == Action::PowerOff    ? QStringLiteral("PowerOff")
                         : action == Action::Hibernate ? QStringLiteral("Hibernate")
                                                       : QStringLiteral("Suspend");
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
      QStringLiteral("org.freedesktop.login1.Manager"), method);
  call << false; // not interactive
  // The watcher owns itself: the answer may come after this object is gone.
  auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_timeoutMs));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [answer = std::move(answer)](QDBusPendingCallWatcher *done) {
                     const QDBusPendingReply<> reply = *done;
                     QString error;
                     // A call left unanswered beyond m_timeoutMs also ends here, as an error.
                     if (reply.isError()) {
                       error = reply.error().message();
                       // An empty text would read as success, so an error without a message is
                       // reported by its name.
                       if (error.isEmpty()) {
                         error = QStringLiteral("no answer (%1)").arg(reply.error().name());
                       }
                     }
                     answer(error);
                     // Not deleted at once, as this runs inside the watcher's own signal.
                     done->deleteLater();
                   });
}
