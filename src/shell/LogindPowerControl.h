#pragma once

#include "shell/PowerControl.h"

#include <QDBusConnection>

// PowerOff, Hibernate and Suspend of logind's manager
// (org.freedesktop.login1) on the bus given, the system bus by default. The
// calls are not interactive: where the policy asks for a password the
// system refuses, and nothing is forced past other programs' inhibitors.
class LogindPowerControl : public PowerControl {
public:
  explicit LogindPowerControl(QDBusConnection bus = QDBusConnection::systemBus());
  bool request(Action action, QString *error) override;

private:
  QDBusConnection m_bus;
};
