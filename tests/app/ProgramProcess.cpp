/*
 * Launches the program through QProcess, gathers its output, limits the size of its files and ends
 * it by signal. Each start() empties the output buffer and applies the limit set beforehand inside
 * the child. output() adds what has arrived to that buffer and returns all of it, and kill()
 * collects the remainder after the end.
 */
#include "ProgramProcess.h"

#include "BuildPaths.h"
#include "support/TestWaits.h"

#include <csignal>
#include <sys/resource.h>

ProgramProcess::ProgramProcess() {
  m_process.setProcessChannelMode(QProcess::MergedChannels);
}

ProgramProcess::~ProgramProcess() {
  if (running()) {
    kill();
  }
}

QString ProgramProcess::programPath() {
  const QString chosen = qEnvironmentVariable("ZENDRIK_PROGRAM");
  return chosen.isEmpty() ? QStringLiteral(ZENDRIK_BINARY_DIR "/src/app/zendrik") : chosen;
}

bool ProgramProcess::start(const QStringList &arguments) {
  m_output.clear();
  const qint64 limit = m_fileSizeLimit;
  // Runs in the child between fork and exec; the limit and the ignored signal both survive the
  // exec.
  m_process.setChildProcessModifier([limit] {
    if (limit >= 0) {
      // Only the soft limit, so that it can be lifted again from outside.
      rlimit r{};
      ::getrlimit(RLIMIT_FSIZE, &r);
      r.rlim_cur = rlim_t(limit);
      ::setrlimit(RLIMIT_FSIZE, &r);
      // A write past the limit then fails with EFBIG instead of ending the
      // program (which ignores the signal itself as well).
      ::signal(SIGXFSZ, SIG_IGN);
    }
  });
  m_process.start(programPath(), arguments);
  return m_process.waitForStarted(testWaitMs(10000));
}

bool ProgramProcess::running() const {
  return m_process.state() != QProcess::NotRunning;
}

qint64 ProgramProcess::pid() const {
  return m_process.processId();
}

bool ProgramProcess::liftFileSizeLimit() {
  rlimit r{};
  if (!running() || ::prlimit(pid_t(pid()), RLIMIT_FSIZE, nullptr, &r) != 0) {
    return false;
  }
  r.rlim_cur = r.rlim_max;
  return ::prlimit(pid_t(pid()), RLIMIT_FSIZE, &r, nullptr) == 0;
}

void ProgramProcess::kill() {
  // Without a child the pid is 0, and kill() on pid 0 would signal the test's own process group.
  if (!running()) {
    return;
  }
  ::kill(pid_t(pid()), SIGKILL);
  m_process.waitForFinished(testWaitMs(10000));
  output();
}

bool ProgramProcess::terminate(int timeoutMs, int signalNumber) {
  if (!running()) {
    return true;
  }
  ::kill(pid_t(pid()), signalNumber);
  return m_process.waitForFinished(testWaitMs(timeoutMs));
}

bool ProgramProcess::waitForExit(int timeoutMs) {
  // waitForFinished() returns false for a process that has already ended, so that case is answered
  // first.
  return !running() || m_process.waitForFinished(testWaitMs(timeoutMs));
}

QString ProgramProcess::output() {
  // Decoding the whole buffer each time keeps a multi-byte character split between two reads
  // intact.
  m_output += m_process.readAll();
  return QString::fromLocal8Bit(m_output);
}
