#pragma once

#include <QDBusConnection>
#include <QObject>

// Tells when the machine is about to power off or restart: logind's
// PrepareForShutdown(true) on the bus given (the system bus by default). The
// program then takes its close road at once, while its files can still be
// written, instead of waiting for the termination signal of the session's
// end. Without a bus or logind nothing is ever told.
class SessionEndWatcher : public QObject {
  Q_OBJECT
public:
  explicit SessionEndWatcher(QDBusConnection bus = QDBusConnection::systemBus(),
                             QObject *parent = nullptr);

signals:
  void sessionEnding();

private slots:
  void prepareForShutdown(bool starting);

private:
  QDBusConnection m_bus;
};
