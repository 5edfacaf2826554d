#include "postprocess/ConsoleApp.h"

#include "foundation/ChildProcess.h"
#include "postprocess/ConsoleLineAssembler.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int PollMs = 100;            // how often a stop request is looked at
constexpr int TerminateGraceMs = 2000; // after terminate(), before kill()

} // namespace

QString ConsoleApp::findProgram(const QString &exeName) {
  const QString name = exeName.trimmed();
  if (name.isEmpty()) {
    return {};
  }
  if (name.contains('/')) {
    const QFileInfo info(name);
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
  }
  return QStandardPaths::findExecutable(name);
}

ConsoleApp::Result ConsoleApp::RunConsoleApp(const QString &exeName, const QStringList &arguments,
                                             QStringList &output,
                                             const std::function<void(const QString &)> &onLine) {
  Result result;
  const QString program = findProgram(exeName);
  if (program.isEmpty()) {
    result.error = QStringLiteral("Could not find file %1").arg(exeName);
    return result;
  }
  m_stopRequested = false;
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setProcessEnvironment(m_environment);
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setChildProcessModifier(EndWithParent);
  process.start(QIODevice::ReadOnly);
  if (!process.waitForStarted()) {
    result.error = process.errorString();
    return result;
  }
  result.started = true;
  m_running = true;

  ConsoleLineAssembler lines(output, onLine);
  QByteArray block(ReadBlockSize, Qt::Uninitialized);
  QDeadlineTimer killAt = QDeadlineTimer::Forever;
  auto drain = [&] {
    for (;;) {
      const qint64 n = process.read(block.data(), block.size());
      if (n <= 0) {
        break;
      }
      lines.feed(block.constData(), n);
    }
  };
  // Reads until the program ends (Qt tells of its output's end only then, so
  // a program that closed its output is waited for here); a stop request
  // ends it from here, so only our own child is ever signalled.
  while (process.state() != QProcess::NotRunning) {
    if (m_stopRequested && !result.stopped) {
      result.stopped = true;
      process.terminate();
      killAt = QDeadlineTimer(TerminateGraceMs);
    }
    if (killAt.hasExpired()) {
      process.kill();
      killAt = QDeadlineTimer::Forever;
    }
    if (process.waitForReadyRead(PollMs)) {
      drain();
    }
  }
  drain();
  lines.finish();
  result.crashed = process.exitStatus() == QProcess::CrashExit;
  result.exitCode = result.crashed ? -1 : process.exitCode();
  m_running = false;
  return result;
}
