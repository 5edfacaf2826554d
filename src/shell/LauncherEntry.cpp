/*
 * Builds the launcher signal from a State and puts it on the bus. update() and resend() both end
 * in send(), which records a state only once the bus took it, so a state that failed to go out
 * still differs from the record and is tried again at the next update().
 */
#include "shell/LauncherEntry.h"

#include <QDBusMessage>
#include <QVariantMap>

LauncherEntry::LauncherEntry(const QString &desktopFile, QDBusConnection bus)
    : m_appUri(QStringLiteral("application://") + desktopFile), m_bus(std::move(bus)) {}

bool LauncherEntry::update(const State &state) {
  if (m_sentOnce && state == m_last) {
    return false;
  }
  return send(state);
}

bool LauncherEntry::resend() {
  return m_sentOnce && send(m_last);
}

bool LauncherEntry::send(const State &state) {
  if (!m_bus.isConnected()) {
    return false;
  }
  QVariantMap properties;
  properties.insert(QStringLiteral("progress-visible"), state.ProgressVisible);
  // Clamped, then turned into a fraction: 45 gives 0.45, 130 gives 1.0.
  properties.insert(QStringLiteral("progress"), qBound(0, state.ProgressPercent, 100) / 100.0);
  properties.insert(QStringLiteral("count-visible"), state.Count > 0);
  properties.insert(QStringLiteral("count"), state.Count);
  properties.insert(QStringLiteral("urgent"), state.Urgent);
  QDBusMessage signal = QDBusMessage::createSignal(
      QString::fromLatin1(ObjectPath), QString::fromLatin1(Interface), QStringLiteral("Update"));
  signal << m_appUri << properties;
  if (!m_bus.send(signal)) {
    return false;
  }
  m_last = state;
  m_sentOnce = true;
  ++m_sent;
  return true;
}
