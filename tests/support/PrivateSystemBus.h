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

  // Starts the bus and the fake logind, which refuses the methods named and
  // never answers those named "silent:<method>".
  bool start(const QStringList &refusedMethods = {});
  QString address() const { return m_address; }
  QString errorString() const { return m_error; }
  // The calls the fake logind got so far: "PowerOff false", ...
  QStringList calls();
  // The fake logind sends PrepareForShutdown(true), as logind does before
  // the machine powers off.
  void announceShutdown();

private:
  QTemporaryDir m_dir;
  QProcess m_daemon;
  QProcess m_logind;
  QString m_address;
  QString m_error;
  QByteArray m_output;
};
