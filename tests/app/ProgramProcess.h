#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

// The real zendrik program as a child process of the test, in the caller's
// environment (a PrivateHome points its data folder into the test's own
// temporary folder). It can be killed without warning, as a crash would end
// it, and given a limit on the size of the files it writes (RLIMIT_FSIZE),
// which makes every write past it fail as a full disk does.
class ProgramProcess {
public:
  ProgramProcess();
  ~ProgramProcess();
  ProgramProcess(const ProgramProcess &) = delete;
  ProgramProcess &operator=(const ProgramProcess &) = delete;

  // The environment of the next start (default: the caller's).
  void setEnvironment(const QProcessEnvironment &environment) {
    m_process.setProcessEnvironment(environment);
  }
  // One variable of the next start's environment; an empty value removes it.
  void setEnvironmentValue(const QString &name, const QString &value) {
    QProcessEnvironment environment = m_process.processEnvironment();
    if (value.isEmpty()) {
      environment.remove(name);
    } else {
      environment.insert(name, value);
    }
    m_process.setProcessEnvironment(environment);
  }
  // The limit for the next start; -1: none.
  void setFileSizeLimit(qint64 bytes) { m_fileSizeLimit = bytes; }
  // Lifts the limit of the running program; false when that is refused.
  bool liftFileSizeLimit();

  bool start(const QStringList &arguments);
  bool running() const;
  qint64 pid() const;
  // SIGKILL, then waits for the end.
  void kill();
  // SIGTERM, or another signal that ends it (the program shuts down and
  // saves), then waits for the end; false after timeoutMs (scaled).
  bool terminate(int timeoutMs, int signalNumber = SIGTERM);
  // Waits for the program to end by itself; false after timeoutMs (scaled).
  bool waitForExit(int timeoutMs);
  int exitCode() const { return m_process.exitCode(); }
  bool crashed() const { return m_process.exitStatus() == QProcess::CrashExit; }
  // Standard output and error so far.
  QString output();

  static QString programPath();

private:
  QProcess m_process;
  qint64 m_fileSizeLimit = -1;
  QByteArray m_output;
};
