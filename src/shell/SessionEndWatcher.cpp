/*
 * Subscribes to logind's shutdown announcement in the constructor and passes it on as
 * sessionEnding; the connection finds the slot by its text signature, so its name and bool
 * parameter must stay in step.
 */
#include "shell/SessionEndWatcher.h"

SessionEndWatcher::SessionEndWatcher(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)) {
  if (m_bus.isConnected()) {
    m_bus.connect(QStringLiteral("org.freedesktop.login1"),
                  QStringLiteral("/org/freedesktop/login1"),
                  QStringLiteral("org.freedesktop.login1.Manager"),
                  QStringLiteral("PrepareForShutdown"), this, SLOT(prepareForShutdown(bool)));
  }
}

void SessionEndWatcher::prepareForShutdown(bool starting) {
  // false comes when a shut-down was called off: nothing to undo.
  if (starting) {
    emit sessionEnding();
  }
}
