#pragma once

#include "BuildPaths.h"
#include "ProgramFiles.h"
#include "ProgramSettings.h"
#include "app/MainWindowWiring.h"
#include "foundation/AppPaths.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/ServersFile.h"
#include "shell/StandbyBlocker.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/TZendrikMainForm.h"
#include "support/LoopbackServers.h"
#include "support/PrivateHome.h"
#include "support/TestWaits.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The program as main() puts it together: the runtime with the real download
// workers, decoder and post-processing threads, the real main window and the
// wiring between them, in a data folder of the test's own (XDG rule).
class ProgramFixture : public ::testing::Test {
protected:
  ProgramFixture() { QDir().mkpath(misc()); }
  ~ProgramFixture() override {
    shutDown();
    wiring.reset();
    delete window;
    runtime.reset();
  }

  // The runtime's close road, once. It runs the event loop, in which the
  // window still paints the lists of the tabs' wirings: a fixture lets go of
  // a wiring only after this (main() keeps them until the window is gone).
  void shutDown() {
    if (runtime && !runtime->ShutdownDone) {
      runtime->terminate();
    }
  }

  QString misc() const { return home.dataFolder() + "/misc"; }
  QString downloads() const { return home.filePath("downloads"); }

  // One server group per entry: the loopback server with that many
  // connections; the first server of the first group carries the login.
  void writeServers(quint16 port, const QList<int> &connections, const QString &user = {},
                    const QString &password = {}) {
    const QString error = WriteProgramServers(misc(), port, connections, user, password);
    ASSERT_TRUE(error.isEmpty()) << qPrintable(error);
  }

  // config.zdk: ProgramSettingsText with the given extra lines.
  void writeSettings(const QByteArray &extra = {}) {
    QDir().mkpath(downloads());
    QFile file(misc() + "/config.zdk");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ProgramSettingsText(downloads(), extra));
  }

  // Creation, the window and its first showing, in main()'s order, and the
  // event loop until the saved queue is in (a large one is read meanwhile).
  void start(const std::function<void(ZendrikRuntime &)> &before = {}) {
    startShowing(before);
    if (HasFatalFailure()) {
      return;
    }
    ASSERT_TRUE(spinUntil([&] { return runtime->savedQueueJoined(); }, 60000));
  }
  // The same without waiting for the saved queue.
  void startShowing(const std::function<void(ZendrikRuntime &)> &before = {}) {
    runtime = std::make_unique<ZendrikRuntime>(program.path());
    runtime->setStandbyBlocker(&standby);
    runtime->setWorkerWiring(&ZendrikRuntime::RealWorkers);
    runtime->setLogView(&log);
    runtime->setShutdownRounds(1000);
    if (before) {
      before(*runtime);
    }
    ASSERT_TRUE(runtime->startUp());
    window = new TZendrikMainForm(MainFormParts(*runtime, &log));
    wiring = std::make_unique<MainWindowWiring>(*runtime, *window);
    if (beforeShow) {
      beforeShow(); // what main() joins to the window before showing it
    }
    window->show();
    runtime->windowShown();
  }

  QAction *action(const char *name) const { return window->action(QString::fromLatin1(name)); }

  // Shows the window's tab of that sheet and makes it current.
  void showTab(const QString &sheet) {
    QTabWidget *pages = window->mainpagecontrol();
    const int index = pages->indexOf(window->tabSheet(sheet));
    ASSERT_GE(index, 0) << qPrintable(sheet);
    pages->setTabVisible(index, true);
    pages->setCurrentIndex(index);
    QTest::qWait(30);
  }

  // The real program (ZENDRIK_PROGRAM, else the one built here), started
  // from outside in this fixture's home (the settings and servers written
  // above), offscreen; waits for its end.
  struct TProgramRun {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
  };
  TProgramRun runProgram(const QStringList &arguments, int timeoutMs,
                         const QString &workingFolder = QString()) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return runProgramIn(environment, arguments, timeoutMs, workingFolder);
  }
  // The same in another environment.
  TProgramRun runProgramIn(const QProcessEnvironment &environment, const QStringList &arguments,
                           int timeoutMs, const QString &workingFolder = QString()) {
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    process.setProcessEnvironment(environment);
    const QString program = qEnvironmentVariable("ZENDRIK_PROGRAM");
    process.start(program.isEmpty() ? QStringLiteral(ZENDRIK_BINARY_DIR "/src/app/zendrik")
                                    : program,
                  arguments);
    TProgramRun run;
    run.finished = process.waitForFinished(testWaitMs(timeoutMs));
    if (!run.finished) {
      process.kill();
      process.waitForFinished(testWaitMs(5000));
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
  }

  // Counts bytes as received at a steady pace (as parts arriving do) until
  // `until` holds (true) or ms, scaled, have passed (false).
  bool receiveSteadily(int ms, const std::function<bool()> &until) {
    const int limit = testWaitMs(ms);
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < limit) {
      runtime->engine().Downloads.BytesSinceTick.add(10'000);
      if (spinFor(100, until)) {
        return true;
      }
    }
    return false;
  }

  QTemporaryDir program;
  PrivateHome home;
  NoStandbyBlocker standby;
  LogModel log;
  std::unique_ptr<ZendrikRuntime> runtime;
  TZendrikMainForm *window = nullptr;
  std::unique_ptr<MainWindowWiring> wiring;
  std::function<void()> beforeShow;
};
