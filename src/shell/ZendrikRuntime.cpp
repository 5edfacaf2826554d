#include "shell/ZendrikRuntime.h"

#include "engine/DecoderMainHost.h"
#include "engine/DownloadResults.h"
#include "engine/MainWorkerHost.h"
#include "engine/decode/ArticleCache.h"
#include "engine/decode/LeadingDigest.h"
#include "engine/decode/TDecoderThread.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nntp/ConnectionWorker.h"
#include "engine/nntp/TleechthFactory.h"
#include "engine/nzb/NzbImportEntry.h"
#include "engine/nzb/TImportnzbThread.h"
#include "engine/queue/LostCachedParts.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueuePartFiles.h"
#include "engine/queue/QueueSaver.h"
#include "engine/queue/QueueStore.h"
#include "engine/queue/TDownlist.h"
#include "engine/queue/TaskHandout.h"
#include "foundation/AppPaths.h"
#include "foundation/Categories.h"
#include "foundation/Clock.h"
#include "foundation/ConfigFile.h"
#include "foundation/ConnectionSettings.h"
#include "foundation/DesktopLanguage.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/HttpClient.h"
#include "foundation/LangConsts.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/ProxySettings.h"
#include "foundation/ResolveTempDir.h"
#include "foundation/ServersFile.h"
#include "foundation/SharedState.h" // AddToQueueHistory
#include "foundation/TextFormat.h"
#include "postprocess/NzbPlayControl.h"
#include "postprocess/Par2ThreadServices.h"
#include "postprocess/PlayerCommand.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "shell/LogindStandbyBlocker.h"
#include "shell/MainTimer.h"
#include "shell/ProgramIdentity.h"
#include "shell/ProviderServices.h"
#include "shell/StatusFile.h"
#include "stats/StatsRecorder.h"
#include "stats/TSessionStats.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

QString miscFolder() {
  return DataDir + QStringLiteral("misc");
}
QString miscFile(const QString &name) {
  return miscFolder() + QLatin1Char('/') + name;
}

// The job's name and folders by the first matching category.
TNzbNaming autoNaming(const QString &name) {
  TSelectNameRecord record;
  AutoSelectName(name, record, namingSettingsFrom(Options));
  return TNzbNaming{record.Name, record.DownloadDir, record.UnrarDir, record.Unrar()};
}

} // namespace

ZendrikRuntime::ZendrikRuntime(const QString &programFolder, QObject *parent)
    : QObject(parent), m_programFolder(programFolder) {
  m_engine = std::make_unique<DownloadEngine>(*this, *this, this);
  m_engine->results().setPar2Jobs(&m_par2Queues->Par2Jobs);
  // The engine reads the settings record only through these copies, so every
  // edit of the record (options dialog, learner, windows) applies from the
  // next read.
  m_engine->setSettingsSources({
      [] { return TConnectionControlSettings::fromOptions(Options); },
      [] { return TDownloadResultSettings::fromOptions(Options); },
      [] { return TDecoderSettings::fromOptions(Options); },
      [] { return TQueueSettings::fromOptions(Options); },
      [] { return TImportSettings::fromOptions(Options); },
  });
  // The scheduler resumes downloading unless the user, a timed pause, the
  // free-space guard, the decoder's hold for space or a repair or
  // extraction paused it.
  m_engine->connections().setPauseHolds([this] {
    return PausedByHand || PausedByPostProcessing ||
           (m_timer && (m_timer->Pause.TimedPauseActive || m_timer->FreeSpace.LowSpaceWarned)) ||
           (m_engine->decoderHost() && m_engine->decoderHost()->PausedForSpace);
  });
  m_play = std::make_unique<NzbPlayControl>(
      m_engine->queue(), PlayQueue,
      [] {
        return PlaySettings{Options.PathToPlayerExe, Options.DeleteRarsAfterExtract};
      },
      [this](const QString &command, const QString &media, QString *error) {
        if (StartPlayer(command, media, error)) {
          return true;
        }
        // On the play thread: the window says it on the main thread.
        QMetaObject::invokeMethod(
            this,
            [this, media] {
              emit warningRequested(FormatText(LangText(LangConst::play_player_failed), {media}));
            },
            Qt::QueuedConnection);
        return false;
      });
  m_questions = std::make_unique<CollectionQuestions>(m_engine->queue());
  m_outcome = std::make_unique<RunOutcome>(m_engine->queue(), *m_questions);
  m_maintimer.setTimerType(Qt::PreciseTimer);
}

ZendrikRuntime::~ZendrikRuntime() {
  if (!ShutdownDone) {
    shutDown();
  }
  // A thread that did not end within the shut-down's wait is left to the
  // end of the process: destroying a running thread would abort it.
  if (m_par2 && m_par2->isRunning()) {
    (void)m_par2.release();
    (void)m_steps.release();
    (void)m_par2Rows.release();
    (void)m_indication.release();
    (void)m_par2Queues.release();
  }
  // The import and decoder threads read the engine's queues, cache and queue
  // model: an engine with one of them still running is left whole.
  if (m_engine && !m_engine->threadsDone()) {
    (void)m_engine.release();
  }
}

ZendrikRuntime::TWorkerWiring ZendrikRuntime::RealWorkers(ZendrikRuntime &runtime) {
  DownloadEngine &engine = runtime.engine();
  auto host =
      std::make_unique<MainWorkerHost>(engine.queue(), engine.handout(), engine.connections());
  host->setSettingsSource([] { return TWorkerTaskSettings::fromOptions(Options); });
  host->setButtonsChanged([&runtime] { emit runtime.statusUpdated(); });
  host->setResultsQueued([&runtime] {
    if (!runtime.ShuttingDown) { // the shut-down takes the last results itself
      runtime.updatefinishlist();
      runtime.checkQuitWhenDone();
    }
  });
  // A server refused the login for a spent download volume (once per Connect).
  host->setNoVolumeMessage([&runtime] {
    const QString text = LangText(LangConst::swiz_no_volume) + QLatin1Char(' ') +
                         QUrl(runtime.Provider.ProviderUserPortal).host() + QLatin1Char(' ') +
                         LangText(LangConst::swiz_no_volume_tail);
    transmitmsg(false, text, 2);
    if (runtime.m_errorBox) {
      runtime.m_errorBox(text);
    }
  });
  auto factory = std::make_unique<TleechthFactory>(*host, engine.Downloads, &engine.cache());
  factory->setClock(runtime.clock());
  // Logins carry the provider's domain, as the server wizard tested them.
  factory->setSettingsSource([&runtime] {
    TConnectionSettings settings = TConnectionSettings::fromOptions(Options);
    settings.ProviderLoginDomain = runtime.Provider.ProviderLoginDomain;
    return settings;
  });
  TWorkerWiring wiring;
  wiring.factory = std::move(factory);
  wiring.host = std::move(host);
  return wiring;
}

void ZendrikRuntime::setClock(const Clock *clock) {
  m_clock = clock;
}
void ZendrikRuntime::setStandbyBlocker(StandbyBlocker *blocker) {
  m_standby = blocker;
}

bool ZendrikRuntime::startUp() {
  if (m_standby == nullptr) {
    m_ownStandby = std::make_unique<LogindStandbyBlocker>();
    m_standby = m_ownStandby.get();
  }
  m_engine->setClock(*m_clock);
  InitProgramFormatSettings();

  // The data folder, its misc, queue and log folders, the buffer size.
  const bool ready = applyDataFolder(chooseDataFolder(m_programFolder));
  m_log = std::make_unique<LogBook>(m_logView, DataDir + QStringLiteral("log"),
                                    LogBook::SettingsSource{}, *m_clock);
  m_stats = std::make_unique<StatsRecorder>(miscFolder(), SessionStats, *m_clock);
  m_stats->setErrorBox(m_errorBox);
  m_timer = std::make_unique<MainTimer>(*this, m_engine->Downloads, Options, SessionStats, *m_clock,
                                        *m_standby, m_learner);
  m_timer->setDataFolder(DataDir);
  m_timer->setTitle(programTitleAndVersion());

  transmitmsg(false, QString(), 0);
  transmitmsg(false, startedLogLine(), 1);
  transmitmsg(false, QSysInfo::prettyProductName(), 1);
  if (!ready) {
    transmitmsg(false, QStringLiteral("Could not create the data folder ") + DataDir, 2);
  }
  m_stats->ResetSessionStats();
  StatusFile(DataDir).remove();
  loadAddToQueueHistory();

  ConfigFile config(Options, &m_learner);
  const bool firstStart = !QFileInfo::exists(ConfigFile::DefaultFileName());
  config.Lang_setting_load(ConfigFile::DefaultFileName());
  config.CFG_load(ConfigFile::DefaultFileName());
  if (firstStart) {
    // Nothing stored yet: the desktop's language when its files are here.
    Options.Language = DesktopLanguage();
  }
  Provider = TProviderSettings::load(ConfigFile::DefaultFileName());
  // The provider's web clients take the proxy of the settings; the download
  // workers take the news proxy from the settings when they are made.
  for (int i = 0; i < 3; ++i) {
    auto client = std::make_unique<HttpClient>();
    client->UserAgent = programTitleAndVersion().toUtf8();
    m_httpClients.push_back(std::move(client));
  }
  ApplyProxySettings(Options, httpClients());
  m_provider = std::make_unique<ProviderServices>(*m_httpClients[0], *m_httpClients[1],
                                                  *m_httpClients[2], *this);
  m_provider->setProvider(Provider);
  m_provider->setLogFolder(DataDir + QStringLiteral("log"));
  m_provider->quota().setClock(*m_clock);
  m_engine->connections().setDataFolder(DataDir);
  m_engine->handout().setTempDir(Options.TempDir);
  m_engine->handout().setRetryDelay(Options.RetryDelay);
  Updatequeuesizepanel();

  // Threads: the import thread, then the decoder and post-processing threads
  // of their subsystems.
  startThreads();

  // Server list and provider account.
  if (QFileInfo::exists(miscFile(QStringLiteral("servers.zdk")))) {
    LoadServers(miscFile(QStringLiteral("servers.zdk")));
  }
  if (Servers.size() == 2 && !Servers.first().isEmpty()) {
    AccountUser = Servers.first().first().UserName;
    AccountPassword = Servers.first().first().Password;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  if (m_workerWiring) {
    TWorkerWiring wiring = m_workerWiring(*this);
    m_workerHost = std::move(wiring.host);
    m_engine->setWorkerFactory(std::move(wiring.factory));
  }

  // The saved queue, checked against its part folders (the folder is known
  // before the first showing: the queue names files in it); files that were
  // waiting for the decoder go to it again.
  ResolveTempDir(Options);
  const QueueLoadResult loaded =
      m_engine->store().downloadtreeLoad(DataDir + QStringLiteral("queue"), Options.TempDir);
  const TPartFilesFound parts =
      ReconcilePartFiles(m_engine->queue(), Options.TempDir, m_engine->Downloads.FinishList);
  if (parts.Found > 0 || parts.Missing > 0) {
    transmitmsg(false,
                QStringLiteral("%1 downloaded parts found in %2, %3 parts to fetch again.")
                    .arg(parts.Found)
                    .arg(Options.TempDir)
                    .arg(parts.Missing),
                1);
  }
  bool decoding = false;
  for (const TDecoderJob &job : loaded.DecoderJobs) {
    const QueueTreeNode *file = m_engine->queue().FindFileById(job.FileId);
    if (file && file->DecodePending) {
      m_engine->DecoderJobs.push(job);
      decoding = true;
    }
  }
  if (decoding) {
    ResumeDecoder();
  }
  Updatequeuesizepanel();
  if (!DataDir.isEmpty()) {
    m_engine->saver().start(DataDir + QStringLiteral("queue"));
  }

  // Statistics: missing databases created, this start counted.
  m_stats->OpenDatabasesAtStart(m_engine->queue().TransferredBytes);

  // The repair program is the system's par2; nothing is written out.
  const QString par2 = QFileInfo(Options.PAR2cmdpath).isAbsolute()
                           ? Options.PAR2cmdpath
                           : QStandardPaths::findExecutable(Options.PAR2cmdpath);
  if (par2.isEmpty() || !QFileInfo(par2).isExecutable()) {
    Options.PAR2Repairing = false;
    transmitmsg(false, QStringLiteral("File par2.exe could not be deployed. Repairing disabled."),
                2);
  }

  // The download history, aged; old log files deleted.
  const QString history = miscFile(QStringLiteral("dhistory.zdk"));
  if (QFileInfo::exists(history)) {
    const int ms = m_engine->queue().HistoryIndex.LoadFromFile(history);
    transmitmsg(true,
                QStringLiteral("%1 items loaded into download history list in %2ms.")
                    .arg(m_engine->queue().HistoryIndex.Count())
                    .arg(ms),
                0);
  }
  PruneDownloadHistory();
  m_log->ChangeDayLogCleanup(Options.Keeplastdays, m_clock->now().date());
  return ready;
}

void ZendrikRuntime::startThreads() {
  m_engine->startThreads(autoNaming, Options.DecodeThreadPriority);
  TDecoderMainHost &decoderHost = *m_engine->decoderHost();
  // The decoder's hold for space pauses downloading; a pause by hand stays.
  decoderHost.setPauseButton({[this] { return pauseDown(); },
                              [this](bool down) {
                                if (down || !PausedByHand) {
                                  setPauseDown(down);
                                }
                              }});
  // Parts of decoded files go once the saved queue no longer lists them.
  decoderHost.setPartDisposal([this](const QStringList &files, const QString &folder) {
    m_engine->saver().removeAfterNextSave(files, folder);
  });
  // Inside the thread's synchronised call: the look comes after it returns.
  decoderHost.setIdleNotice([this] {
    QMetaObject::invokeMethod(this, &ZendrikRuntime::checkQuitWhenDone, Qt::QueuedConnection);
  });

  m_par2Rows = std::make_unique<TPar2RowModel>();
  m_outcome->setPar2Rows(m_par2Rows.get());
  TPostProcessSteps::Services services;
  services.Queue = &m_engine->queue();
  services.Refunds = &m_refunds;
  services.AskForPassword = [this](const QString &name,
                                   TPostProcessSteps::Services::PasswordAnswer answer) {
    // A question dropped at shut-down leaves the collection as it is; the
    // post-processing thread stops waiting for it when told to stop.
    if (m_askForPassword && !ShuttingDown) {
      m_askForPassword(name, std::move(answer));
    }
  };
  m_steps = std::make_unique<TPostProcessSteps>(std::move(services));
  m_indication = std::make_unique<TPostProcessIndication>(this);
  TPar2thread::Context context;
  context.MainObject = this;
  context.Rows = m_par2Rows.get();
  context.Settings = [] { return ReadPar2Settings(Options, DataDir); };
  context.DataDir = DataDir;
  context.Steps = m_steps.get();
  context.Indication = m_indication.get();
  m_par2 = std::make_unique<TPar2thread>(context, *m_par2Queues);
  connect(m_par2.get(), &TPar2thread::idle, this, &ZendrikRuntime::checkQuitWhenDone);
  Par2ThreadIdle = false;
  m_par2->start(Par2ThreadPriorityFor(Options.Par2ThreadPriority));

  for (const TRuntimeThread &thread : m_threads) {
    if (thread.start) {
      thread.start();
    }
  }
}

void ZendrikRuntime::stopThreads() {
  // Told to stop, then waited for together: the import and decoder threads
  // wake up for it, the post-processing thread ends its queued jobs first,
  // the play thread is let go at once.
  StopPlayThread();
  m_engine->requestStop();
  if (m_par2) {
    m_par2->Terminate();
  }
  for (const TRuntimeThread &thread : m_threads) {
    if (thread.requestStop) {
      thread.requestStop();
    }
  }
  waitForThreads();
  if (m_par2 && m_par2->isRunning()) {
    // A repair still running ends with its par2 program.
    StopRepair();
    waitForThreads();
  }
  if (m_par2) {
    m_par2->wait(100);
  }
  m_engine->finishThreads();
}

void ZendrikRuntime::windowShown() {
  if (!FirstShow) {
    return;
  }
  FirstShow = false;
  ensureDownloadFolders();
  ResolveTempDir(Options);
  m_engine->handout().setTempDir(Options.TempDir);
  m_timer->SBdisplayfreespace();
  // The categories come before the command lines: a collection handed over
  // before the first show is named by them.
  LoadCategories(namingSettingsFrom(Options));
  ApplyStartupActions();
  if (!AccountUser.isEmpty() && !AccountPassword.isEmpty()) {
    RequestQuotaSync();
  }
  StartupDone = true;
  if (!PendingCommandLines.isEmpty()) {
    PendingCommandLines.prepend(QCoreApplication::applicationFilePath());
    processcmdlineparametars(PendingCommandLines);
    PendingCommandLines.clear();
  }
  m_timer->Graph.reset(16);
  // The start-up timer: 50 ms after the first show, once.
  m_maintimer.stop();
  m_maintimer.disconnect(this);
  m_maintimer.setSingleShot(true);
  m_maintimer.setInterval(50);
  connect(&m_maintimer, &QTimer::timeout, this, &ZendrikRuntime::finishStartUp);
  m_maintimer.start();
  emit statusUpdated();
}

void ZendrikRuntime::ensureDownloadFolders() {
  if (!QFileInfo(Options.DownloadDir).isDir()) {
    QString folder;
    if (ProgramFolderIsDataFolder) {
      const QString download = DataDir + QStringLiteral("download");
      QDir().mkpath(download);
      folder = QFileInfo(download).isDir() ? download + QLatin1Char('/') : DataDir;
    } else if (!DefaultDownloadBase.isEmpty() && QDir().mkpath(DefaultDownloadBase)) {
      folder = DefaultDownloadBase;
    } else {
      const QString download = DataDir + QStringLiteral("download");
      QDir().mkpath(download);
      folder = QFileInfo(download).isDir() ? download + QLatin1Char('/') : DataDir;
    }
    Options.DownloadDir = QDir::cleanPath(folder) + QLatin1Char('/');
    transmitmsg(false, QStringLiteral("Download folder set to ") + Options.DownloadDir, 1);
  }
  if (!QFileInfo(Options.NZBDir).isDir()) {
    const QString nzb = DataDir + QStringLiteral("nzb");
    QDir().mkpath(nzb);
    Options.NZBDir = QFileInfo(nzb).isDir() ? nzb + QLatin1Char('/') : DataDir;
  }
}

void ZendrikRuntime::ApplyStartupActions() {
  if (Options.Connect && !AccountUser.isEmpty() && !AccountPassword.isEmpty()) {
    setConnected(true);
  }
  if (Options.Pause) {
    pauseByHand(true);
  }
  if (Options.Scheduler) {
    m_timer->mtb_scheduler_buttonClick(true);
  }
  if (Options.Shutdown) {
    ShutdownButtonDown = true;
  }
  if (Options.Version) {
    mtb_newversion_buttonClick();
  }
  int level = 0;
  if (Options.SpeedLimit > 0) {
    if (Options.SpeedLimit > 9) {
      Options.SpeedLimit = 9;
    }
    level = 10 - Options.SpeedLimit;
  }
  m_timer->ManualSpeedLevel = level;
  SetspeedLimit(level);
}

void ZendrikRuntime::finishStartUp() {
  if (ShuttingDown) {
    return;
  }
  m_maintimer.stop();
  m_maintimer.disconnect(this);
  m_timer->start();
  m_maintimer.setSingleShot(false);
  m_maintimer.setInterval(m_mainInterval);
  connect(&m_maintimer, &QTimer::timeout, this, [this] {
    m_timer->OnMaintimer();
    checkQuitWhenDone();
  });
  m_maintimer.start();
  if (Options.MonitorFolderForNZBfiles) {
    ScanMonitorFolder();
  }
  if ((AccountUser.isEmpty() || AccountPassword.isEmpty()) && m_openServerWizard) {
    m_openServerWizard();
  }
  QStringList own = QCoreApplication::arguments();
  if (own.isEmpty()) {
    own << QCoreApplication::applicationFilePath();
  }
  processcmdlineparametars(own);
}

void ZendrikRuntime::queueCommandLine(const QStringList &arguments) {
  if (ShuttingDown) {
    return;
  }
  if (!StartupDone) {
    PendingCommandLines += arguments.mid(1);
    return;
  }
  processcmdlineparametars(arguments);
}

void ZendrikRuntime::queueNzb(const TCommandLineItem &item) {
  const QFileInfo file(item.path);
  if (!file.isFile()) {
    transmitmsg(false, QStringLiteral("File not found: ") + item.path, 2);
    return;
  }
  // The naming can ask for a name in a dialog: a quit check from its event
  // loop must not find the run over before the job is queued.
  ++m_namingImports;
  m_engine->importEntry()->QueueOneNzb(file.absoluteFilePath(), item.jobOptions, QString());
  --m_namingImports;
}

void ZendrikRuntime::queueImportJob(const TNZBImportJob &job) {
  m_engine->ImportJobs.push(job);
}

void ZendrikRuntime::processcmdlineparametars(const QStringList &arguments) {
  if (ShuttingDown) {
    return;
  }
  for (const TCommandLineItem &item : parseCommandLine(arguments)) {
    switch (item.kind) {
    case TCommandLineItem::Connect:
      if (!connected()) {
        setConnected(true);
      }
      break;
    case TCommandLineItem::Disconnect:
      if (connected()) {
        setConnected(false);
      }
      break;
    case TCommandLineItem::Pause:
      pauseByHand(true);
      break;
    case TCommandLineItem::Unpause:
      pauseByHand(false);
      break;
    case TCommandLineItem::Nzb:
      queueNzb(item);
      break;
    case TCommandLineItem::Zip:
      m_engine->importEntry()->ImportFiles({item.path}, false, false); // its NZB files, unpacked
      break;
    case TCommandLineItem::QuitWhenDone:
      QuitWhenDone = true;
      break;
    case TCommandLineItem::Minimize:
    case TCommandLineItem::Tray:
      emit minimizeRequested(item.kind == TCommandLineItem::Tray);
      break;
    }
  }
  emit statusUpdated();
}

namespace {
// A file whose assembly failed for want of room is decoded again once there
// is room: the run is not over while one waits.
bool fileWaitsForSpace(const QueueModel &queue) {
  for (int i = 0; i < queue.collectionCount(); ++i) {
    const QueueTreeNode *collection = queue.collection(i);
    for (int f = 0; f < collection->childCount(); ++f) {
      if (collection->child(f)->DecodeWaitsForSpace) {
        return true;
      }
    }
  }
  return false;
}
} // namespace

bool ZendrikRuntime::workFinished() const {
  // The queue first, then the thread: see TImportnzbThread::isBusy.
  const bool importing = !m_engine->ImportJobs.isEmpty() ||
                         (m_engine->importThread() && m_engine->importThread()->isBusy());
  const bool results = !m_engine->Downloads.FinishList.isEmpty();
  const bool heldForSpace = m_engine->decoderHost() && m_engine->decoderHost()->DecoderHeldForSpace;
  return !importing && m_namingImports == 0 && !results && !m_engine->queue().HasPartsLeft() &&
         decoderIdle() && postProcessingIdle() && !heldForSpace &&
         !fileWaitsForSpace(m_engine->queue());
}

void ZendrikRuntime::checkQuitWhenDone() {
  if (QuitWhenDone && StartupDone && !ShuttingDown && workFinished()) {
    quitWhenDone();
  }
}

void ZendrikRuntime::quitWhenDone() {
  QuitWhenDone = false;
  const TRunOutcome outcome = m_outcome->outcome();
  ExitReport = outcome.lines();
  ExitStatus = outcome.exitStatus();
  for (const QString &line : std::as_const(ExitReport)) {
    transmitmsg(false, line, 2);
  }
  emit closeRequested();
}

void ZendrikRuntime::setConnected(bool down) {
  if (ShuttingDown && down) {
    return; // nothing restarts work once the shut-down began
  }
  m_engine->connections().setConnected(down);
  if (down && m_engine->connections().count() == 0) {
    // Nothing to connect to: say so rather than stay down without a word.
    m_engine->connections().setConnected(false);
    transmitmsg(false, LangText(LangConst::main_noservers), 2);
    if (m_errorBox) {
      m_errorBox(LangText(LangConst::main_noservers));
    }
  }
  emit statusUpdated();
}

void ZendrikRuntime::setPauseDown(bool down) {
  m_engine->connections().PauseButtonDown = down;
  emit statusUpdated();
}

void ZendrikRuntime::pauseByHand(bool down) {
  PausedByHand = down;
  setPauseDown(down);
}

void ZendrikRuntime::setSchedulerDown(bool down) {
  m_engine->connections().SchedulerButtonDown = down;
  emit statusUpdated();
}

bool ZendrikRuntime::schedulerDown() const {
  return m_engine->connections().SchedulerButtonDown;
}

void ZendrikRuntime::chooseSpeedLevel(int level) {
  m_engine->connections().ChooseSpeedLevel(level);
  m_timer->ManualSpeedLevel = level;
  emit statusUpdated();
}

bool ZendrikRuntime::mayClose() {
  if (CloseAccepted) {
    return false;
  }
  if (!ShutdownDone && Options.Close && m_confirmClose && !m_confirmClose()) {
    return false;
  }
  CloseAccepted = true;
  return true;
}

void ZendrikRuntime::terminate() {
  if (CloseAccepted) {
    return;
  }
  CloseAccepted = true;
  shutDown();
}

bool ZendrikRuntime::allThreadsDone() const {
  // A thread never made has nothing to end.
  if (!m_engine->connections().ConnectionsStopped || !m_engine->threadsDone() ||
      (m_par2 && !m_par2->isDone()) || m_play->EndingThreads() > 0) {
    return false;
  }
  return std::all_of(m_threads.begin(), m_threads.end(),
                     [](const TRuntimeThread &thread) { return !thread.done || thread.done(); });
}

void ZendrikRuntime::waitForThreads() {
  for (int round = 0; round < m_shutdownRounds; ++round) {
    if (allThreadsDone()) {
      return;
    }
    QThread::msleep(10);
    // Workers blocked in a synchronised call can finish it meanwhile.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  transmitmsg(false, QStringLiteral("Threads did not end in time; shutting down anyway."), 2);
}

void ZendrikRuntime::shutDown() {
  if (ShutdownDone || ShuttingDown) {
    return;
  }
  ShuttingDown = true;
  m_questions->stop();
  m_engine->connections().StopConnectionThreads();
  m_engine->connections().ConnectionsStopped = true;
  m_maintimer.stop();
  saveAddToQueueHistory();
  if (m_timer && m_timer->StandbyBlocked) {
    m_timer->SetStandbyBlock(false);
  }
  if (!Options.SavePAR2info) {
    QFile::remove(miscFile(QStringLiteral("par2info.zdk")));
  }
  stopThreads();
  transmitmsg(false, closedLogLine(), 1);
  if (m_log) {
    m_log->Updatelog();
  }
  m_engine->results().updatefinishlist();
  // The article cache goes to its part files before the queue is saved, so
  // that a part the flush could not write is saved as waiting, not as done.
  RequeueLostParts(m_engine->queue(), m_engine->cache().FlushArticleCache());
  if (!DataDir.isEmpty()) {
    QDir().mkpath(miscFolder());
    QDir().mkpath(DataDir + QStringLiteral("queue"));
    m_engine->saver().stop(); // a save under way ends first
    if (m_engine->store().SaveQueue(DataDir + QStringLiteral("queue"))) {
      m_engine->saver().removeHeldFiles();
    }
    ConfigFile(Options, &m_learner).CFG_save(miscFolder(), QStringLiteral("config.zdk"));
    m_engine->queue().HistoryIndex.SaveToFile(miscFile(QStringLiteral("dhistory.zdk")));
  }
  if (m_stats) {
    m_stats->waitForWrites(); // their failures reach the log before it closes
  }
  if (m_log) {
    m_log->shutdown();
  }
  if (!Options.TempDir.isEmpty()) {
    m_engine->queue().DeleteOrphanTempFolders();
  }
  SaveMiscStats();
  if (m_stats) {
    m_stats->waitForWrites();
  }
  ShutdownDone = true;
  emit shutdownFinished();
}

void ZendrikRuntime::loadAddToQueueHistory() {
  QFile file(miscFile(QStringLiteral("addtoqueuehistory.zdk")));
  if (!file.open(QIODevice::ReadOnly)) {
    return;
  }
  AddToQueueHistory.clear();
  for (const QByteArray &line : file.readAll().split('\n')) {
    const QString name = QString::fromUtf8(line).trimmed();
    if (!name.isEmpty()) {
      AddToQueueHistory << name;
    }
  }
}

void ZendrikRuntime::saveAddToQueueHistory() {
  if (DataDir.isEmpty()) {
    return;
  }
  const QString path = miscFile(QStringLiteral("addtoqueuehistory.zdk"));
  QByteArray data;
  for (const QString &name : AddToQueueHistory) {
    data += name.toUtf8() + "\r\n";
  }
  replaceFileContents(path, path + QStringLiteral(".tmp"), data);
}

// MainTimerHost

void ZendrikRuntime::updatefinishlist() {
  m_engine->results().updatefinishlist();
}

void ZendrikRuntime::ShareSpeedLimit() {
  m_engine->connections().ShareSpeedLimit();
}

void ZendrikRuntime::Updatelog() {
  if (m_log) {
    m_log->Updatelog();
  }
}

bool ZendrikRuntime::connectionsStopped() const {
  return m_engine->connections().ConnectionsStopped;
}

bool ZendrikRuntime::connected() const {
  return m_engine->connections().ConnectButtonDown;
}
bool ZendrikRuntime::pauseDown() const {
  return m_engine->connections().PauseButtonDown;
}

void ZendrikRuntime::SetspeedLimit(int level) {
  m_engine->connections().SetspeedLimit(level);
}
void ZendrikRuntime::requestSelectionEta(qint64 bytes) {
  const QDateTime now = m_timer->RunningClock.isValid() ? m_timer->RunningClock : m_clock->now();
  m_selectionEtaBytes = bytes;
  m_selectionEtaUntil = now.addSecs(5);
}

bool ZendrikRuntime::etaSelection(qint64 *bytes, QDateTime *until) const {
  if (!m_selectionEtaUntil.isValid()) {
    return false;
  }
  *bytes = m_selectionEtaBytes;
  *until = m_selectionEtaUntil;
  return true;
}

QDateTime ZendrikRuntime::lastQueueAgeUpdate() const {
  return m_engine->queue().LastAgeRefresh;
}

void ZendrikRuntime::DownloadqueueAge() {
  // On the main timer's clock, which the next minute's test reads.
  const qint64 ms = m_engine->queue().DownloadqueueAge(m_timer->RunningClock);
  transmitmsg(true, QStringLiteral("Download queue list ageing done in %1ms").arg(ms), 0);
}

QString ZendrikRuntime::speedLimitText() const {
  return m_engine->connections().SpeedLimitText;
}
qint64 ZendrikRuntime::globalSpeedLimit() const {
  return m_engine->connections().GlobalSpeedLimit;
}
qint64 ZendrikRuntime::queueRemainingBytes() const {
  return m_engine->queue().QueueRemainingBytes;
}
bool ZendrikRuntime::queueHasWork() const {
  return m_engine->queue().HasPartsLeft();
}

qint64 ZendrikRuntime::collectionInProgressRemaining() const {
  return m_engine->handout().CollectionInProgress.Remaining;
}

qint64 ZendrikRuntime::collectionInProgressTotal() const {
  return m_engine->handout().CollectionInProgress.Total;
}

qint64 ZendrikRuntime::transferredBytes() const {
  return m_engine->queue().TransferredBytes;
}
void ZendrikRuntime::addTransferredBytes(qint64 bytes) {
  m_engine->queue().TransferredBytes += bytes;
}

void ZendrikRuntime::WatchSpaceHold() {
  if (m_engine->decoderHost()) {
    m_engine->decoderHost()->WatchSpaceHold();
  }
}

bool ZendrikRuntime::decoderIdle() const {
  return m_engine->decoderIdle();
}

bool ZendrikRuntime::postProcessingIdle() const {
  // The thread clears its idle flag (on this thread) before it takes a job
  // from its lists, so idle with both lists empty means nothing is left.
  if (!m_par2) {
    return true;
  }
  return Par2ThreadIdle && m_par2Queues->Par2Jobs.isEmpty() && m_par2Queues->Par2Commands.isEmpty();
}

void ZendrikRuntime::playCollection(QueueTreeNode *collection) {
  if (ShuttingDown) {
    return;
  }
  m_play->dq_playbuttonClick(collection);
  emit statusUpdated();
}

void ZendrikRuntime::StopRepair() {
  if (m_steps) {
    m_steps->StopRepair();
  }
}

QList<WebProxyFields *> ZendrikRuntime::httpClients() const {
  QList<WebProxyFields *> clients;
  for (const auto &client : m_httpClients) {
    clients << client.get();
  }
  return clients;
}

void ZendrikRuntime::FlushOldCachedArticles(int minutes) {
  if (m_engine->cache().ArticleCacheBytes() > 0) {
    m_engine->cache().FlushOldCachedArticles(minutes);
  }
}

void ZendrikRuntime::cleanUp() {
  // The automatic cleanup does what the button does.
  if (Options.CleanupQueue) {
    m_engine->queue().CleanupQueue();
  }
  if (Options.CleanupPar2 && m_par2Cleanup) {
    m_par2Cleanup();
  }
}

void ZendrikRuntime::downloadtreeSave() {
  m_engine->saver().requestSave();
}

void ZendrikRuntime::schedulerchecking() {
  m_engine->connections().schedulerchecking();
}

void ZendrikRuntime::Savelogbuffer() {
  if (m_log) {
    m_log->Savelogbuffer();
  }
}

bool ZendrikRuntime::ScanMonitorFolder() {
  return !ShuttingDown && m_engine->importEntry() && m_engine->importEntry()->ScanMonitorFolder();
}

void ZendrikRuntime::PruneDownloadHistory() {
  QueueModel &queue = m_engine->queue();
  ::PruneDownloadHistory(queue.HistoryIndex, Options.DownloadHistoryDays, queue.clock());
  m_timer->HistoryPruneMinutes = 0;
}

void ZendrikRuntime::AddSpeedHistoryRecord(qint64 speed, qint64 bytes) {
  m_stats->AddSpeedHistoryRecord(speed, bytes);
}

void ZendrikRuntime::SaveMiscStats() {
  if (!m_stats) {
    return;
  }
  SessionStats.Collections = m_engine->results().FinishedCollectionsCount;
  m_stats->SaveMiscStats();
}

void ZendrikRuntime::statusChanged() {
  emit statusUpdated();
}

// DownloadResultServices

void ZendrikRuntime::Updatequeuesizepanel() {
  if (m_timer) {
    m_timer->Updatequeuesizepanel();
  }
}

void ZendrikRuntime::ResumeDecoder() {
  if (m_engine->decoderHost()) {
    m_engine->decoderHost()->ResumeDecoder();
  }
}

void ZendrikRuntime::AnnounceFinishedCollection(QueueTreeNode *collection) {
  if (collection != nullptr && !FinishedFolders.contains(collection->DownloadDir)) {
    FinishedFolders << collection->DownloadDir;
  }
  if (m_windowServices) {
    m_windowServices->AnnounceFinishedCollection(collection);
  }
}

void ZendrikRuntime::ShowHeaderText(const QString &caption, const QString &text) {
  if (m_windowServices) {
    m_windowServices->ShowHeaderText(caption, text);
  }
}

void ZendrikRuntime::ShowQuotaText(const QString &text) {
  if (m_windowServices) {
    m_windowServices->ShowQuotaText(text);
  }
}

void ZendrikRuntime::StartDeferredWarning() {
  emit warningRequested(std::exchange(m_engine->results().DeferredWarningText, QString()));
}

void ZendrikRuntime::OpenDecodedFile(const QString &path) {
  if (m_windowServices) {
    m_windowServices->OpenDecodedFile(path);
  }
}

void ZendrikRuntime::StartNoPar2Dialog() {
  if (const QueueTreeNode *collection =
          m_engine->queue().FindCollectionById(m_engine->results().NoPar2DialogId)) {
    askAboutPause({TImportWarning::NoPar2, collection->Id, collection->Name,
                   m_engine->results().NoPar2DialogText,
                   QStringLiteral("its PAR2 index file could not be downloaded"),
                   m_engine->results().NoPar2WasPaused});
  }
}

void ZendrikRuntime::askAboutPause(const TCollectionQuestion &question) {
  transmitmsg(
      false,
      QStringLiteral("Collection \"%1\" paused: %2.").arg(question.CollectionName, question.Reason),
      2);
  m_questions->ask(question);
}

// NzbImportServices

void ZendrikRuntime::DiscardCachedArticles(const QString &fileId) {
  m_engine->cache().DiscardCachedArticles(fileId);
}

void ZendrikRuntime::RetryDecode(QueueTreeNode *file) {
  m_engine->results().RetryDecode(file);
}

void ZendrikRuntime::UpdateXPATNodeStatus(QueueTreeNode *file, TXPATResultData *row, bool inQueue,
                                          bool downloaded, bool finished) {
  if (m_xpatRows) {
    m_xpatRows->UpdateXPATNodeStatus(file, row, inQueue, downloaded, finished);
  }
}

void ZendrikRuntime::GroupListRefused(const QString &answer) {
  if (m_groupList) {
    m_groupList->GroupListRefused(answer);
  }
}

void ZendrikRuntime::GroupListReady(const QList<TGroupListEntry> &groups, int processed,
                                    int total) {
  if (m_groupList) {
    m_groupList->GroupListReady(groups, processed, total);
  }
}

void ZendrikRuntime::ShowImportWarning(TImportWarning kind, const QString &text, bool wasPaused,
                                       QueueTreeNode *collection) {
  if (collection == nullptr) {
    return;
  }
  QString reason;
  switch (kind) {
  case TImportWarning::PathTooLong:
    reason = QStringLiteral("its download folder path is too long");
    break;
  case TImportWarning::TooOld:
    reason = QStringLiteral("its posting is older than 1200 days");
    break;
  case TImportWarning::NoPar2:
    reason = QStringLiteral("it has no PAR2 data");
    break;
  case TImportWarning::Incomplete:
    reason = QStringLiteral("it is incomplete and seems to lack enough PAR2 data");
    break;
  }
  askAboutPause({kind, collection->Id, collection->Name, text, reason, wasPaused});
}

void ZendrikRuntime::StartNZBPlay(QueueTreeNode *collection) {
  if (!ShuttingDown) {
    m_play->StartNZBPlay(collection);
  }
}

void ZendrikRuntime::PlayArchive(QueueTreeNode *collection, const QString &path, bool firstVolume) {
  if (!ShuttingDown) {
    m_play->PlayArchive(collection, path, firstVolume);
  }
}

void ZendrikRuntime::StopPlayThread() {
  if (m_play) {
    m_play->StopPlayThread();
  }
}

// IPostProcessDesktop

void ZendrikRuntime::SetTrayIconList(const QString &name) {
  TrayIconList = name;
  emit statusUpdated();
}

void ZendrikRuntime::SetTaskbarProgress(Progress state, int position) {
  if (m_timer) {
    m_timer->Taskbar.ProgressVisible = state != Progress::Hidden;
    m_timer->Taskbar.ProgressPercent = position;
    ++m_timer->Taskbar.Changes;
  }
}

void ZendrikRuntime::SetOverlayIcon(int index) {
  if (m_timer) {
    m_timer->Taskbar.setPostProcessingOverlay(index);
    ++m_timer->Taskbar.Changes;
  }
}

void ZendrikRuntime::SetTaskbarProgressPosition(int percent) {
  if (m_timer) {
    m_timer->Taskbar.ProgressPercent = percent;
    ++m_timer->Taskbar.Changes;
  }
}

void ZendrikRuntime::SendRefundRequest(const QString &bytes) {
  if (!m_provider) {
    return;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  if (!m_provider->refund().SendRefundRequest(bytes)) {
    transmitmsg(false, QStringLiteral("Refund request for %1 bytes was not answered").arg(bytes),
                1);
  }
}

void ZendrikRuntime::RequestQuotaAsync() {
  if (!m_provider) {
    return;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  m_provider->quota().RequestQuotaAsync();
}

void ZendrikRuntime::mtb_newversion_buttonClick() {
  if (m_provider) {
    m_provider->version().start();
  }
}

void ZendrikRuntime::RequestQuotaSync() {
  if (!m_provider) {
    return;
  }
  m_provider->setAccount(AccountUser, AccountPassword);
  if (!m_provider->quota().RequestQuotaSync()) {
    ShowQuotaError(LangText(LangConst::hov_err_quota_server));
  }
}

void ZendrikRuntime::QuotaAnswered(qint64 bytes) {
  m_engine->results().SetRemainingQuota(bytes);
}

void ZendrikRuntime::ShowQuotaError(const QString &text) {
  if (m_errorBox) {
    m_errorBox(text);
  }
}

void ZendrikRuntime::AddDownloadHistoryRecord(const QString &name) {
  if (m_stats) {
    m_stats->AddDownloadHistoryRecord(name);
  }
}
