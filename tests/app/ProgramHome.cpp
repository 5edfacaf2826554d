/*
 * Lays out a private folder tree and environment for one child run of the program, starts it and
 * follows it through its files and process state. The constructor creates the folders and hands
 * the environment to the process object. A child takes its environment at launch, so setPhaseLog()
 * affects only a later start(). Both waits poll, and drain the child's output on each turn that
 * goes on waiting.
 */
#include "ProgramHome.h"

#include "ProgramFiles.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

ProgramHome::ProgramHome(const QString &folder) : m_folder(folder) {
  QDir().mkpath(misc());
  QDir().mkpath(downloads());
  const QString run = filePath(QStringLiteral("run"));
  QDir().mkpath(run);
  // The XDG base directory specification requires a runtime directory that only its owner can
  // access (mode 0700).
  QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), filePath(QStringLiteral("home")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), filePath(QStringLiteral("xdg")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
  environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                     QStringLiteral("unix:path=") + filePath(QStringLiteral("no-system-bus")));
  environment.insert(QStringLiteral("https_proxy"), QStringLiteral("http://127.0.0.1:9"));
  environment.insert(QStringLiteral("http_proxy"), QStringLiteral("http://127.0.0.1:9"));
  // Exempts loopback hosts from the dead proxy above, so that clients honouring no_proxy still
  // reach the test's own servers.
  environment.insert(QStringLiteral("no_proxy"), QStringLiteral("localhost,127.0.0.1,::1"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  m_process.setEnvironment(environment);
}

QString ProgramHome::writeSettings(const QByteArray &extra) const {
  QFile file(misc() + QStringLiteral("/config.zdk"));
  if (!file.open(QIODevice::WriteOnly) || file.write(ProgramSettingsText(downloads(), extra)) < 0) {
    return QStringLiteral("config.zdk not written");
  }
  return {};
}

QString ProgramHome::writeServers(quint16 port, const QList<int> &connections, const QString &user,
                                  const QString &password) const {
  return WriteProgramServers(misc(), port, connections, user, password);
}

bool ProgramHome::start(const QStringList &arguments) {
  return m_process.start(arguments);
}

QString ProgramHome::log() const {
  return todaysLog(dataFolder());
}

void ProgramHome::setPhaseLog(bool on) {
  const QString phases = filePath(QStringLiteral("phases.log"));
  // Marks left by an earlier run would otherwise satisfy waitForPhase() before the new run has
  // written its own.
  QFile::remove(phases);
  m_process.setEnvironmentValue("ZENDRIK_PHASE_LOG", on ? phases : QString());
}

bool ProgramHome::waitForPhase(const QByteArray &After, const QByteArray &Event, int TimeoutMs) {
  QElapsedTimer waited;
  waited.start();
  const int limit = testWaitMs(TimeoutMs);
  while (waited.elapsed() < limit && m_process.running()) {
    QFile file(filePath(QStringLiteral("phases.log")));
    const QByteArray marks = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The search for Event begins where the first After stands: with After at byte 40, an Event at
    // byte 10 does not count, one at byte 60 does. While After is missing, or the file cannot be
    // opened yet, from is -1 and the loop goes on. An empty After accepts Event anywhere.
    const qsizetype from = After.isEmpty() ? 0 : marks.indexOf(After);
    if (from >= 0 && marks.indexOf(Event, from) >= 0) {
      return true;
    }
    m_process.output(); // keeps the pipes from filling up
    QThread::usleep(500);
  }
  return false;
}

bool WaitForPrograms(const std::vector<std::unique_ptr<ProgramHome>> &runs, int timeoutMs) {
  const int limit = testWaitMs(timeoutMs);
  QElapsedTimer waited;
  waited.start();
  auto running = [&runs] {
    for (const auto &run : runs) {
      if (run->process().running()) {
        return true;
      }
    }
    return false;
  };
  // With an empty list nothing is running, so the result is true at once.
  while (running()) {
    if (waited.elapsed() > limit) {
      for (const auto &run : runs) {
        // Does nothing for a run that has already ended, so the whole list can be passed through.
        run->process().kill();
      }
      return false;
    }
    // A short wait in the event loop, not a spin: the runs need the cores.
    QEventLoop pause;
    QTimer::singleShot(50, &pause, &QEventLoop::quit);
    pause.exec();
    for (const auto &run : runs) {
      run->process().output(); // keeps the pipes from filling up
      run->process().waitForExit(0);
    }
  }
  return true;
}
