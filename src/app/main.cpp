#include "app/DesktopWiring.h"
#include "app/MainWindowWiring.h"
#include "app/Version.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/NzbImportJob.h"
#include "engine/queue/QueueModel.h"
#include "explorer/ui/ExplorerTabWiring.h"
#include "foundation/AllocatorTuning.h"
#include "foundation/AppPaths.h"
#include "foundation/LocalTimeZone.h"
#include "foundation/Log.h"
#include "foundation/LogModel.h"
#include "foundation/Options.h"
#include "foundation/PhaseMarks.h"
#include "newsgroups/ui/NewsgroupTabsWiring.h"
#include "newsgroups/ui/XpatTab.h"
#include "rss/ui/RssWiring.h"
#include "search/ui/SearchTabsWiring.h"
#include "setup/ui/SetupWindows.h"
#include "shell/CommandLine.h"
#include "shell/DataFolderLock.h"
#include "shell/DesktopEndpoints.h"
#include "shell/InformationSwitches.h"
#include "shell/InstanceManager.h"
#include "shell/ProgramIdentity.h"
#include "shell/SessionEndWatcher.h"
#include "shell/UnixSignalWatcher.h"
#include "shell/ZendrikRuntime.h"
#include "shell/ui/CloseQuestionBox.h"
#include "shell/ui/EnterNameDialogHost.h"
#include "shell/ui/ErrorBox.h"
#include "shell/ui/PortalBrowserLoader.h"
#include "shell/ui/TZendrikMainForm.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QSessionManager>
#include <QTextStream>

#include <csignal>

int main(int argc, char *argv[]) {
  // --help and --version need no display and must not reach a running program.
  {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
      arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const std::optional<QString> answer =
            informationAnswer(arguments, QStringLiteral(ZENDRIK_VERSION))) {
      QTextStream(stdout) << *answer;
      return 0;
    }
  }
  markPhase("start");
  tuneAllocator();
  pinLocalTimeZone();
  // A write beyond a file-size limit fails (EFBIG) like one on a full disk,
  // and is handled as such, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  PortalBrowserLoader::prepareApplication();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Zendrik"));
  QApplication::setApplicationVersion(QStringLiteral(ZENDRIK_VERSION));
  // The desktop matches the window to the installed entry by this name.
  QGuiApplication::setDesktopFileName(DesktopId);
  QApplication::setQuitOnLastWindowClosed(false);
  // Termination signals are caught from the start: one that comes while the
  // program starts up takes the close road as soon as the window is up
  // (rather than ending the process in the middle of the start-up).
  UnixSignalWatcher signalWatcher;
  bool terminationPending = false;
  const QMetaObject::Connection earlySignal =
      QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app,
                       [&terminationPending] { terminationPending = true; });

  // One program per data folder: a later start on it hands its command line
  // over and ends.
  const QString dataFolder = chooseDataFolder(QApplication::applicationDirPath()).dataDir;
  QStringList arguments = QCoreApplication::arguments();
  arguments.replace(0, QCoreApplication::applicationFilePath());
  // The running program may have started in another folder.
  arguments = withAbsoluteFiles(arguments, QDir::currentPath());
  QString folderError;
  const QString endpoints = DesktopEndpoints::folder(&folderError);
  InstanceManager instance(endpoints, DesktopEndpoints::instanceName(
                                          arguments, QDateTime::currentDateTime(), dataFolder));
  QString claimNote;
  const InstanceManager::Claim claim = instance.claim(arguments, &claimNote);
  for (const QString &note : {folderError, claimNote}) {
    if (!note.isEmpty()) {
      QTextStream(stderr) << note << '\n';
    }
  }
  if (claim != InstanceManager::Claim::First) {
    return claim == InstanceManager::Claim::HandedOver ? 0 : 1;
  }
  // One program per data folder, also where the instance check cannot tell
  // (no private folder for its socket, or a start with "mi").
  DataFolderLock dataLock;
  QString dataError;
  if (!dataLock.take(dataFolder, &dataError)) {
    QTextStream(stderr) << dataError << '\n';
    return 1;
  }

  LogModel logView;
  ZendrikRuntime runtime(QApplication::applicationDirPath());
  QPointer<TZendrikMainForm> window;
  runtime.setLogView(&logView);
  runtime.setWorkerWiring(&ZendrikRuntime::RealWorkers);
  runtime.setErrorBox([&window](const QString &text) { ShowErrorBox(window, text); });
  runtime.setConfirmClose([&window] {
    bool askAgain = true;
    const bool yes = CloseQuestionBox::Ask(window, &askAgain);
    Options.Close = askAgain; // kept in [Dialogs] at exit
    return yes;
  });
  const bool ready = runtime.startUp();
  QTextStream out(stdout);
  out << programTitleAndVersion() << " (" << ZENDRIK_VERSION << ")\n";
  out << "Data folder: " << DataDir << Qt::endl;
  if (!ready) {
    QTextStream(stderr) << "Could not create the data folder " << DataDir << '\n';
    return 1;
  }

  window = new TZendrikMainForm(MainFormParts(runtime, &logView));
  MainWindowWiring wiring(runtime, *window);
  DesktopWiring desktop(runtime, *window, instance, endpoints);
  // The options dialog; its "Run wizard..." runs the server wizard over it.
  auto *setup = new SetupWindows(runtime, *window); // the window owns it
  setup->setWizardRunner([&wiring](QWidget *dialog) {
    return wiring.serverWizard() != nullptr && wiring.serverWizard()->runModal(dialog);
  });
  desktop.setSetupOpen([setup] { return setup->SetupFormOpen(); });
  // The NZB association (its files, and the MIME database's update, a
  // process of its own forked from this one) waits for the first picture.
  window->afterFirstPaint(&desktop, [&desktop] {
    desktop.UpdateNZBAssociation(QCoreApplication::applicationFilePath());
  });
  QObject::connect(setup, &SetupWindows::settingsApplied, &desktop, [&desktop] {
    desktop.UpdateNZBAssociation(QCoreApplication::applicationFilePath());
  });
  RssWiring rss(
      *window, DataDir + QStringLiteral("misc"),
      [&runtime](const TNZBImportJob &job) { runtime.queueImportJob(job); }, runtime.clock());
  EnterNameDialogHost searchNaming(window);
  SearchTabHost searchHost;
  searchHost.Settings = &Options;
  searchHost.MiscFolder = DataDir + QStringLiteral("misc");
  searchHost.NfoFolder = DataDir + QStringLiteral("NFO");
  searchHost.NameDialog = &searchNaming;
  searchHost.NfoWindows = window->nfoWindows();
  searchHost.Import = [&runtime](const TNZBImportJob &job) { runtime.queueImportJob(job); };
  searchHost.Playing = [&runtime] { return runtime.engine().queue().NZBPlayActive; };
  SearchTabsWiring search(*window, searchHost);
  setup->setHistoryClearer([&search] { search.ClearSearchHistories(); });
  runtime.setHistoryClearer([&search] { search.ClearSearchHistories(); });
  ExplorerHost explorerHost;
  explorerHost.Settings = &Options;
  explorerHost.MiscFolder = DataDir + QStringLiteral("misc");
  explorerHost.ImportNzbs = [&runtime](const QStringList &nzbs) {
    runtime.engine().importEntry()->ImportFiles(nzbs, false, true);
  };
  ExplorerTabWiring explorer(*window, explorerHost);
  NewsgroupTabsWiring newsgroups(*window, runtime, &searchNaming);
  search.addHistoryTarget([&newsgroups]() -> SearchTarget * { return newsgroups.xpatTab(); });

  // Termination signals and the program's own "quit when done" take the
  // whole close road without asking.
  auto shutDown = [&runtime, &wiring] {
    wiring.beforeClose();
    runtime.terminate();
    QApplication::quit();
  };
  QObject::disconnect(earlySignal);
  QObject::connect(&signalWatcher, &UnixSignalWatcher::terminationRequested, &app, shutDown);
  QObject::connect(&runtime, &ZendrikRuntime::closeRequested, &app, shutDown, Qt::QueuedConnection);
  QObject::connect(&runtime, &ZendrikRuntime::quitWhenDoneWaits, &app, [](const QString &why) {
    QTextStream err(stderr);
    err << why << '\n';
    err.flush();
  });
  if (terminationPending) {
    QMetaObject::invokeMethod(&app, shutDown, Qt::QueuedConnection);
  }
  // The machine's power-off and the end of the desktop session take the same
  // road at once, while the files can still be written.
  SessionEndWatcher sessionEnd;
  QObject::connect(&sessionEnd, &SessionEndWatcher::sessionEnding, &app, [&shutDown] {
    transmitmsg(false, QStringLiteral("The system is shutting down: closing."), 1);
    shutDown();
  });
#ifndef QT_NO_SESSIONMANAGER
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [&shutDown](QSessionManager &) {
    transmitmsg(false, QStringLiteral("The desktop session is ending: closing."), 1);
    shutDown();
  });
#endif

  window->show();
  runtime.windowShown();
  wiring.armScreenshot(qEnvironmentVariable("ZENDRIK_SCREENSHOT"));

  const int code = app.exec();
  if (!runtime.ShutdownDone) {
    runtime.terminate();
  }
  for (const QString &folder : runtime.FinishedFolders) {
    out << "Downloaded: " << folder << '\n';
  }
  out.flush();
  // A run that quit when done says what it left undone.
  QTextStream err(stderr);
  for (const QString &line : runtime.ExitReport) {
    err << line << '\n';
  }
  err.flush();
  runtime.setWindowServices(nullptr);
  runtime.setNewsgroupServices(nullptr, nullptr);
  delete window;
  markPhase("exit");
  return code != 0 ? code : runtime.ExitStatus;
}
