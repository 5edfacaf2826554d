#pragma once

#include "shell/PowerControl.h"

#include <QDBusConnection>

// PowerOff, Hibernate and Suspend of logind's manager
// (org.freedesktop.login1) on the bus given, the system bus by default. The
// calls are not interactive: where the policy asks for a password the
// system refuses, and nothing is forced past other programs' inhibitors.
// The call never blocks the event loop; its answer comes within the time-out.
class LogindPowerControl : public PowerControl {
public:
  explicit LogindPowerControl(QDBusConnection bus = QDBusConnection::systemBus(),
                              int timeoutMs = 10000);
  void request(Action action, Answer answer) override;

private:
  QDBusConnection m_bus;
  int m_timeoutMs;
};
