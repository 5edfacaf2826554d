#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A D-Bus daemon of the test's own on a socket in a temporary folder, with
// the fake logind (tests/support/fakelogind) on it: the power methods of a
// test reach it, never the machine's logind.
class PrivateSystemBus {
public:
  PrivateSystemBus();
  ~PrivateSystemBus();
  PrivateSystemBus(const PrivateSystemBus &) = delete;
  PrivateSystemBus &operator=(const PrivateSystemBus &) = delete;

  // Starts the bus and the fake logind, which refuses the methods named,
  // never answers those named "silent:<method>" and answers an Inhibit late
  // given "slow:Inhibit".
  bool start(const QStringList &refusedMethods = {});
  QString address() const { return m_address; }
  QString errorString() const { return m_error; }
  // The calls the fake logind got so far: "PowerOff false", ...
  QStringList calls();
  // The standby blocks let go so far, one "Released <what> <mode>" each.
  QStringList releases();
  // The fake logind sends PrepareForShutdown(true), as logind does before
  // the machine powers off.
  void announceShutdown();

private:
  QStringList output();

  QTemporaryDir m_dir;
  QProcess m_daemon;
  QProcess m_logind;
  QString m_address;
  QString m_error;
  QByteArray m_output;
};
