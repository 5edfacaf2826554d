// The running program and the rest of the desktop, from outside: a second
// start hands its command line over and ends, the remote client's commands
// are answered and MINF2's status block is read in another process, garbled
// remote frames are refused with a log entry, and a program killed with
// SIGKILL leaves nothing that stops the next start. In process: the window's
// part of a handed-over command line, and shutdown when done on the running
// program with the fake logind on a private bus.
#include "../shell/MainTimerFakes.h"
#include "BuildPaths.h"
#include "ProgramFixture.h"
#include "ProgramProcess.h"
#include "app/DesktopWiring.h"
#include "foundation/LanguageManager.h"
#include "foundation/Options.h"
#include "shell/DesktopEndpoints.h"
#include "shell/InstanceManager.h"
#include "shell/LocalFrameServer.h"
#include "shell/LogindPowerControl.h"
#include "shell/MainTimer.h"
#include "shell/ui/TShutdownform.h"
#include "support/PrivateSystemBus.h"
#include "support/TestWaits.h"

#include <QDBusConnection>
#include <QPushButton>

namespace {

QByteArray oneFileNzb() {
  return "<nzb><file poster=\"p\" date=\"1700000000\" subject=\"s.par2 (1/1)\"><groups>"
         "<group>a.b</group></groups><segments><segment bytes=\"10\" number=\"1\">one@h"
         "</segment></segments></file></nzb>";
}

class DesktopProgram : public ProgramFixture {
protected:
  void SetUp() override {
    writeServers(1, {1});
    // A size mode out of range: MINF2's size field is a single blank.
    writeSettings("[UIMisc]\r\nDownloadQueueNZBSizeMode=7\r\nLanguage=en\r\n");
    folder = DesktopEndpoints::folder();
    ASSERT_FALSE(folder.isEmpty());
  }

  // Starts the program and waits until its remote control answers.
  void startFirst() {
    ASSERT_TRUE(first.start({}));
    ASSERT_TRUE(spinUntil([&] { return remote({"PAUS"}).exitCode == 0; }, 30000))
        << qPrintable(first.output());
  }

  TProgramRun remote(const QStringList &arguments) {
    QProcess client;
    client.start(QStringLiteral(ZENDRIK_BINARY_DIR "/tools/zendrik-remote/zendrik-remote"),
                 arguments);
    TProgramRun run;
    run.finished = client.waitForFinished(testWaitMs(10000));
    run.exitCode = client.exitStatus() == QProcess::NormalExit ? client.exitCode() : -1;
    run.out = QString::fromUtf8(client.readAllStandardOutput());
    run.err = QString::fromUtf8(client.readAllStandardError());
    return run;
  }

  bool logged(const QString &text, int timeoutMs = 10000) {
    return spinUntil([&] { return todaysLog(home.dataFolder()).contains(text); }, timeoutMs);
  }

  QString folder;
  ProgramProcess first;
};

TEST_F(DesktopProgram, SecondStartHandsOverAndTheRemoteClientIsAnswered) {
  startFirst();
  const QString nzb = home.filePath(QStringLiteral("Handed.Over.nzb"));
  {
    QFile file(nzb);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(oneFileNzb());
  }
  const TProgramRun second = runProgram({nzb}, 30000); // ends by itself: no hang
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.exitCode, 0) << qPrintable(second.err);
  EXPECT_TRUE(logged(QStringLiteral("Handed.Over.nzb imported - 1 files")))
      << qPrintable(todaysLog(home.dataFolder()));
  // The first start associated .nzb files with the program (private XDG home).
  QFile entry(home.filePath(QStringLiteral("xdg/applications/zendrik-nzb.desktop")));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  EXPECT_TRUE(entry.readAll().contains("zendrik\" %f\n"));
  // Without arguments it only brings the window to the front.
  const TProgramRun bare = runProgram({}, 10000);
  EXPECT_TRUE(bare.finished);
  EXPECT_EQ(bare.exitCode, 0);
  EXPECT_TRUE(first.running());

  const TProgramRun info = remote({"minf2"});
  EXPECT_EQ(info.exitCode, 0) << qPrintable(info.err);
  const QStringList lines = info.out.split('\n');
  EXPECT_EQ(lines.value(0), "1337");
  for (const char *line : {"version=0.39.23", "paused=1", "connected=0", "collection=No NZB",
                           "remaining= ", "collectioneta=Unknown", "speedlimit=No limit"}) {
    EXPECT_TRUE(lines.contains(QString::fromLatin1(line))) << line << '\n' << qPrintable(info.out);
  }
  const TProgramRun unpause = remote({"UNPA"});
  EXPECT_EQ(unpause.out, "1337\n");
  const QString one = remote({"MINF"}).out;
  EXPECT_TRUE(one.contains("\npaused=0\n")) << qPrintable(one);
  EXPECT_TRUE(one.contains("\ncollection=\n")) << qPrintable(one); // nothing left to fetch
  EXPECT_FALSE(one.contains("collectioneta=")) << qPrintable(one); // block 2's field
  const TProgramRun unknown = remote({"XXXX"});
  EXPECT_EQ(unknown.out, "-1\n");
  EXPECT_EQ(unknown.exitCode, 1);

  // Garbled frames: four bytes without the zero, and far too many.
  for (const QByteArray &frame : {QByteArray("CONN"), QByteArray(100000, 'x')}) {
    qint32 answer = 0;
    ASSERT_EQ(LocalFrameClient::send(DesktopEndpoints::remoteSocket(folder), frame, 5000, &answer),
              LocalFrameClient::Result::Answered);
    EXPECT_EQ(answer, -1);
  }
  EXPECT_TRUE(logged(QStringLiteral("Remote command refused: 4 bytes, not 5")));
  // A hand-over far too long for the instance socket is refused the same way.
  qint32 refused = 0;
  ASSERT_EQ(LocalFrameClient::send(
                DesktopEndpoints::instanceSocket(
                    folder, DesktopEndpoints::instanceName({}, {}, home.dataFolder())),
                QByteArray(InstanceManager::MaxHandOverBytes + 1, '/'), 5000, &refused),
            LocalFrameClient::Result::Answered);
  EXPECT_EQ(refused, -1);
  EXPECT_TRUE(logged(QStringLiteral("Refused a hand-over because it announces")));
  // A path that starts like a switch is a file: not found, and no connect.
  const TProgramRun path = runProgram({QStringLiteral("/connections/x.nzb")}, 10000);
  EXPECT_EQ(path.exitCode, 0);
  EXPECT_TRUE(logged(QStringLiteral("File not found: /connections/x.nzb")));
  EXPECT_TRUE(remote({"MINF"}).out.contains("\nconnected=0\n"));
  EXPECT_TRUE(logged(QStringLiteral("Refused a remote command because it announces 100000 bytes")));
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(first.terminate(30000));
}

TEST_F(DesktopProgram, FileNamedRelativeToAnotherFolderIsHandedOverWhole) {
  startFirst();
  const QString elsewhere = home.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  {
    QFile file(elsewhere + QStringLiteral("/Relative.Start.nzb"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(oneFileNzb());
  }
  const TProgramRun second = runProgram({QStringLiteral("Relative.Start.nzb")}, 30000, elsewhere);
  ASSERT_TRUE(second.finished);
  EXPECT_EQ(second.exitCode, 0) << qPrintable(second.err);
  EXPECT_TRUE(logged(QStringLiteral("Relative.Start.nzb imported - 1 files")))
      << qPrintable(todaysLog(home.dataFolder()));
  EXPECT_TRUE(first.terminate(30000));
}

// Two programs never share one data folder: a start with the switch "mi",
// and one that has no private folder for the instance check, end with a
// message while the running program goes on.
TEST_F(DesktopProgram, SecondProgramOnTheSameDataFolderIsRefused) {
  startFirst();
  const TProgramRun beside = runProgram({QStringLiteral("-mi")}, 30000);
  ASSERT_TRUE(beside.finished);
  EXPECT_EQ(beside.exitCode, 1);
  EXPECT_TRUE(beside.err.contains("uses the data folder")) << qPrintable(beside.err);

  const QString open = home.filePath(QStringLiteral("open-run"));
  ASSERT_TRUE(QDir().mkpath(open + QStringLiteral("/zendrik")));
  ASSERT_TRUE(QFile::setPermissions(open + QStringLiteral("/zendrik"),
                                    QFile::Permissions(0x7777))); // open to everyone
  const QByteArray runtimeDir = qgetenv("XDG_RUNTIME_DIR");
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
  const TProgramRun unguarded = runProgram({}, 30000);
  qputenv("XDG_RUNTIME_DIR", runtimeDir);
  ASSERT_TRUE(unguarded.finished);
  EXPECT_EQ(unguarded.exitCode, 1);
  EXPECT_TRUE(unguarded.err.contains("uses the data folder")) << qPrintable(unguarded.err);
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(first.terminate(30000));
}

// The instance is the data folder's: a program on another data folder (a
// second profile, a portable copy) beside the running one takes its own NZB,
// and a later start on that folder hands over to it, not to the first.
TEST_F(DesktopProgram, EachDataFolderHasAnInstanceOfItsOwn) {
  startFirst();
  const QString profile = home.filePath(QStringLiteral("profile"));
  const QString otherData = profile + QStringLiteral("/Zendrik.HOV");
  ASSERT_TRUE(QDir().mkpath(otherData + QStringLiteral("/misc")));
  for (const QString &name : {QStringLiteral("config.zdk"), QStringLiteral("servers.zdk")}) {
    ASSERT_TRUE(
        QFile::copy(misc() + QLatin1Char('/') + name, otherData + QStringLiteral("/misc/") + name));
  }
  auto writeNzb = [this](const QString &name) {
    const QString path = home.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(oneFileNzb());
    return path;
  };
  const QString own = writeNzb(QStringLiteral("Own.Profile.nzb"));
  const QString later = writeNzb(QStringLiteral("Later.Start.nzb"));
  auto otherLogged = [&](const QString &text) {
    return spinUntil([&] { return todaysLog(otherData).contains(text); }, 30000);
  };

  // Both starts on the other data folder, with the same XDG_RUNTIME_DIR.
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(profile));
  ProgramProcess second;
  const bool started = second.start({own});
  const bool ownImported = started && otherLogged(QStringLiteral("Own.Profile.nzb imported"));
  const TProgramRun third = ownImported ? runProgram({later}, 30000) : TProgramRun{};
  qputenv("XDG_DATA_HOME", dataHome);

  ASSERT_TRUE(ownImported) << qPrintable(second.output());
  EXPECT_TRUE(second.running()) << qPrintable(second.output());
  ASSERT_TRUE(third.finished);
  EXPECT_EQ(third.exitCode, 0) << qPrintable(third.err);
  EXPECT_TRUE(otherLogged(QStringLiteral("Later.Start.nzb imported")))
      << qPrintable(todaysLog(otherData));
  const QString firstLog = todaysLog(home.dataFolder());
  EXPECT_FALSE(firstLog.contains(QStringLiteral("Own.Profile.nzb"))) << qPrintable(firstLog);
  EXPECT_FALSE(firstLog.contains(QStringLiteral("Later.Start.nzb"))) << qPrintable(firstLog);
  EXPECT_TRUE(first.running());
  EXPECT_TRUE(second.terminate(30000));
  EXPECT_TRUE(first.terminate(30000));
}

TEST_F(DesktopProgram, ProgramKilledWithSigkillDoesNotBlockTheNextStart) {
  startFirst();
  first.kill();
  // The next start finds the dead program's lock and sockets and runs.
  ProgramProcess next;
  ASSERT_TRUE(next.start({}));
  ASSERT_TRUE(spinUntil([&] { return remote({"UNPA"}).exitCode == 0; }, 30000))
      << qPrintable(next.output());
  EXPECT_TRUE(next.running());
  const TProgramRun later = runProgram({QStringLiteral("/pause")}, 10000);
  EXPECT_EQ(later.exitCode, 0) << qPrintable(later.err);
  EXPECT_TRUE(spinUntil([&] { return remote({"MINF"}).out.contains("\npaused=1\n"); }, 10000));
  EXPECT_TRUE(next.terminate(30000));
}

// In process: the window's part of a handed-over command line.
TEST_F(DesktopProgram, HandedOverCommandLineMinimisesAndABareOneRaises) {
  start();
  Options.RestoreZendrik = false; // the minimised window stays so
  InstanceManager instance(folder, QStringLiteral("zendrik-in-process"));
  DesktopWiring desktop(*runtime, *window, instance, QString());
  desktop.OneInstance(QStringLiteral("/usr/bin/zendrik|-minimize"));
  EXPECT_TRUE(spinUntil([&] { return window->isMinimized(); }, 5000));
  desktop.OneInstance(QStringLiteral("/usr/bin/zendrik"));
  EXPECT_TRUE(spinUntil([&] { return !window->isMinimized() && window->isVisible(); }, 5000));
  runtime->terminate();
}

} // namespace

namespace {

class DesktopShutdown : public DesktopProgram {
protected:
  void startWithDesktop() {
    start([&](ZendrikRuntime &rt) { rt.setClock(&clock); });
    runtime->finishStartUp(); // the start-up timer's step: the minutes count from here
    instance = std::make_unique<InstanceManager>(folder, QStringLiteral("zendrik-shutdown"));
    desktop = std::make_unique<DesktopWiring>(*runtime, *window, *instance, QString());
    desktop->setCountdownTick(5);
    // The post-processing thread has started and waits for work.
    ASSERT_TRUE(spinUntil([&] { return runtime->postProcessingIdle(); }, 10000));
  }

  // Main-timer ticks of 500 ms up to the next per-minute tick (inTick is
  // true while one runs).
  void minute() {
    const quint64 minutes = runtime->mainTimer().MinuteTicks;
    for (int i = 0; i < 130 && runtime->mainTimer().MinuteTicks == minutes; ++i) {
      clock.advance(500);
      inTick = true;
      runtime->mainTimer().OnMaintimer();
      inTick = false;
    }
  }

  ~DesktopShutdown() override {
    desktop.reset();
    if (runtime && !runtime->ShutdownDone) {
      runtime->terminate();
    }
  }

  ManualClock clock;
  bool inTick = false;
  std::unique_ptr<InstanceManager> instance;
  std::unique_ptr<DesktopWiring> desktop;
};

TEST_F(DesktopShutdown, SuspendsThroughLogindWhenTheCountdownRunsOut) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start()) << qPrintable(bus.errorString());
  startWithDesktop();
  const QString connection = QStringLiteral("desktop-shutdown-test");
  LogindPowerControl power(QDBusConnection::connectToBus(bus.address(), connection));
  desktop->setPowerControl(&power);
  Options.ShutdownMethod = 2;
  runtime->ShutdownButtonDown = true;
  minute();
  EXPECT_FALSE(runtime->ShutdownButtonDown); // released before acting
  ASSERT_NE(desktop->countdown(), nullptr);
  EXPECT_EQ(desktop->countdown()->windowTitle(), "Going into sleep mode...");
  EXPECT_TRUE(spinUntil([&] { return !bus.calls().isEmpty(); }, 10000));
  EXPECT_EQ(bus.calls(), QStringList{"Suspend false"});
  EXPECT_TRUE(logged(QStringLiteral("All tasks are done: asking the system to suspend")));
  // The button is up: the next minutes do nothing more.
  minute();
  spinFor(200);
  EXPECT_EQ(bus.calls().size(), 1);
  QDBusConnection::disconnectFromBus(connection);
}

TEST_F(DesktopShutdown, AbortedCountdownDoesNothingAndLeavesTheButtonUp) {
  PrivateSystemBus bus;
  ASSERT_TRUE(bus.start()) << qPrintable(bus.errorString());
  startWithDesktop();
  const QString connection = QStringLiteral("desktop-abort-test");
  LogindPowerControl power(QDBusConnection::connectToBus(bus.address(), connection));
  desktop->setPowerControl(&power);
  desktop->setCountdownTick(3600 * 1000);
  Options.ShutdownMethod = 0;
  runtime->ShutdownButtonDown = true;
  minute();
  ASSERT_NE(desktop->countdown(), nullptr);
  for (int i = 0; i < 8; ++i) {
    desktop->countdown()->CountdownTick();
  }
  EXPECT_EQ(desktop->countdown()->abortButton()->text(), "Abort (7)");
  desktop->countdown()->abortButton()->click();
  spinFor(300);
  EXPECT_TRUE(bus.calls().isEmpty());
  EXPECT_FALSE(runtime->ShutdownButtonDown);
  minute();
  EXPECT_TRUE(bus.calls().isEmpty());
  QDBusConnection::disconnectFromBus(connection);
}

// A power control that only counts what it was asked.
struct CountingPower : PowerControl {
  int requests = 0;
  void request(Action, Answer answer) override {
    ++requests;
    answer(QString());
  }
};

TEST_F(DesktopShutdown, PowerControlSetDuringTheCountdownGetsTheRequest) {
  startWithDesktop();
  CountingPower before;
  CountingPower after;
  desktop->setPowerControl(&before);
  desktop->setCountdownTick(3600 * 1000);
  Options.ShutdownMethod = 2;
  runtime->ShutdownButtonDown = true;
  minute();
  ASSERT_NE(desktop->countdown(), nullptr);
  desktop->setPowerControl(&after);
  for (int i = 0; i <= 15; ++i) {
    desktop->countdown()->CountdownTick();
  }
  EXPECT_TRUE(spinUntil([&] { return after.requests == 1; }, 5000));
  EXPECT_EQ(before.requests, 0);
}

TEST_F(DesktopShutdown, OpenOptionsDialogHoldsItAndExitClosesAfterTheTick) {
  startWithDesktop();
  Options.ShutdownMethod = 3;
  runtime->ShutdownButtonDown = true;
  bool askedInTick = false;
  int closes = 0;
  QObject::connect(runtime.get(), &ZendrikRuntime::closeRequested, runtime.get(), [&] {
    askedInTick = askedInTick || inTick;
    ++closes;
    runtime->terminate();
  });
  // The options dialog open: nothing.
  desktop->setSetupOpen([] { return true; });
  minute();
  spinFor(100);
  EXPECT_EQ(closes, 0);
  EXPECT_TRUE(runtime->ShutdownButtonDown);
  desktop->setSetupOpen({});
  minute();
  EXPECT_EQ(closes, 0); // posted, not run inside the tick
  EXPECT_TRUE(spinUntil([&] { return closes == 1; }, 5000));
  EXPECT_FALSE(askedInTick);
  EXPECT_TRUE(runtime->ShutdownDone);
  EXPECT_TRUE(QFileInfo::exists(misc() + "/config.zdk"));
}

} // namespace

namespace {

// The association cannot be written: the setting goes off and the user is
// told once, through the deferred warning.
TEST_F(DesktopProgram, AssociationThatCannotBeWrittenIsSwitchedOffWithOneWarning) {
  start();
  QFile blocker(home.filePath(QStringLiteral("xdg/applications")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  InstanceManager instance(folder, QStringLiteral("zendrik-association"));
  DesktopWiring desktop(*runtime, *window, instance, QString());
  QStringList warnings;
  QObject::connect(window, &TZendrikMainForm::warningShown,
                   [&](const QString &text) { warnings << text; });
  Options.RegisterNZBextension = true;
  desktop.UpdateNZBAssociation(QStringLiteral("/usr/bin/zendrik"));
  EXPECT_FALSE(Options.RegisterNZBextension);
  EXPECT_TRUE(spinUntil([&] { return !warnings.isEmpty(); }, 5000));
  // The warning says why (the folder that cannot be written), in the
  // loaded language.
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].startsWith("Unable to register NZB extension.\r\n"))
      << qPrintable(warnings[0]);
  EXPECT_TRUE(warnings[0].contains("applications")) << qPrintable(warnings[0]);
  // Switched off, the next check writes nothing and warns no more.
  desktop.UpdateNZBAssociation(QStringLiteral("/usr/bin/zendrik"));
  spinFor(300);
  EXPECT_EQ(warnings.size(), 1);

  LanguageManager.setProgramFolder(
      QDir::cleanPath(QStringLiteral(ZENDRIK_TEST_DATA_DIR "/../../..")));
  QString errors;
  ASSERT_TRUE(window->ChangeLanguage(QStringLiteral("de"), &errors)) << qPrintable(errors);
  Options.RegisterNZBextension = true;
  desktop.UpdateNZBAssociation(QStringLiteral("/usr/bin/zendrik"));
  EXPECT_TRUE(spinUntil([&] { return warnings.size() == 2; }, 5000));
  EXPECT_TRUE(warnings.value(1).startsWith("Die NZB-Dateiendung konnte nicht registriert werden."))
      << qPrintable(warnings.value(1));
  ASSERT_TRUE(window->ChangeLanguage(QStringLiteral("en"), &errors)) << qPrintable(errors);
  LanguageManager.setProgramFolder(QString());
  runtime->terminate();
}

} // namespace
