#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

// Runs a console program as a child process with an argument list (never
// through a shell), reads its output (standard output and standard error
// merged) in blocks, splits it into lines and hands every line to a callback
// in the calling thread. stop() may be called from any thread and ends only
// the process this runner started.
class ConsoleApp {
public:
  struct Result {
    bool started = false; // false: the program was not found or could not start
    bool crashed = false; // ended by a signal (stop() included)
    bool stopped = false; // stop() was called during the run
    int exitCode = -1;    // the program's exit code when it ended normally
    QString error;        // why it did not start
  };

  static constexpr int ReadBlockSize = 65281;

  // The program file for `exeName`: a path to an executable file, or a bare
  // name looked up on PATH. Empty when there is none.
  static QString findProgram(const QString &exeName);

  // Runs the program to its end, its standard error merged into its output.
  // A program that closes its output but goes on running is waited for
  // until it ends or stop() is called: Qt tells of the output's end only
  // with the program's. output receives the lines; onLine is called for
  // each emitted line. Blocks the calling thread.
  Result RunConsoleApp(const QString &exeName, const QStringList &arguments, QStringList &output,
                       const std::function<void(const QString &)> &onLine = {});

  // The environment of the programs run next (default: this process's).
  void setEnvironment(const QProcessEnvironment &environment) { m_environment = environment; }

  // Ends the running program (terminate, then kill after a grace period);
  // nothing when none runs. Safe from any thread.
  void stop() { m_stopRequested = true; }
  bool running() const { return m_running; }

private:
  QProcessEnvironment m_environment = QProcessEnvironment::systemEnvironment();
  std::atomic<bool> m_stopRequested{false};
  std::atomic<bool> m_running{false};
};
