// The start-up in its order: startUp before the window, windowShown at its
// first show, finishStartUp from the start-up timer.
#include "engine/DecoderMainHost.h"
#include "engine/nntp/ConnectionControl.h"
#include "engine/nzb/TImportnzbThread.h"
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
#include "foundation/DesktopLanguage.h"
#include "foundation/DisplayFormats.h"
#include "foundation/HttpClient.h"
#include "foundation/KeptFiles.h"
#include "foundation/LangConsts.h"
#include "foundation/LanguageManager.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/PhaseMarks.h"
#include "foundation/ProxySettings.h"
#include "foundation/ResolveTempDir.h"
#include "foundation/ServersFile.h"
#include "foundation/SettingsFileDamage.h"
#include "foundation/SharedState.h"
#include "foundation/TextFormat.h"
#include "postprocess/CollectionFolderMoves.h"
#include "postprocess/Par2ThreadServices.h"
#include "postprocess/TPar2RowModel.h"
#include "postprocess/TPar2thread.h"
#include "postprocess/TPostProcessSteps.h"
#include "shell/AddToQueueHistoryFile.h"
#include "shell/DamagedFileTexts.h"
#include "shell/DownloadFolders.h"
#include "shell/LogindStandbyBlocker.h"
#include "shell/MainTimer.h"
#include "shell/MiscFiles.h"
#include "shell/ProgramIdentity.h"
#include "shell/ProviderServices.h"
#include "shell/SavedQueueLoad.h"
#include "shell/StatusFile.h"
#include "shell/ZendrikRuntime.h"
#include "stats/StatsRecorder.h"
#include "stats/TSessionStats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QSysInfo>

#include <utility>

namespace {

// The job's name and folders by the first matching category.
TNzbNaming autoNaming(const QString &name) {
  TSelectNameRecord record;
  AutoSelectName(name, record, namingSettingsFrom(Options));
  return TNzbNaming{record.Name, record.DownloadDir, record.UnrarDir, record.Unrar()};
}

} // namespace

bool ZendrikRuntime::startUp() {
  markPhase("startup-begin");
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
  LoadAddToQueueHistory(miscFile(QStringLiteral("addtoqueuehistory.zdk")));

  ConfigFile config(Options, &m_learner);
  const bool firstStart = !QFileInfo::exists(ConfigFile::DefaultFileName());
  // Before anything reads it: a damaged file is kept aside and replaced by
  // the settings it still holds.
  const TSettingsDamage settingsDamage = KeepDamagedSettingsFile(ConfigFile::DefaultFileName());
  if (settingsDamage.damaged()) {
    const QString path = ConfigFile::DefaultFileName();
    reportDamage({SettingsDamageText(path, settingsDamage, true)}, [path, settingsDamage] {
      return SettingsDamageText(path, settingsDamage, false);
    });
  }
  config.Lang_setting_load(ConfigFile::DefaultFileName());
  config.CFG_load(ConfigFile::DefaultFileName());
  if (firstStart) {
    // Nothing stored yet: the desktop's language when its files are here.
    Options.Language = DesktopLanguage();
  }
  // The language before anything can show a box (the statistics databases,
  // the par2 program, the folders below); the window translates itself from
  // it when it is made. Without its files the English texts stay and the
  // setting is emptied (saved so at exit).
  if (!Options.Language.isEmpty()) {
    QString errors;
    if (!LoadLanguageTexts(LanguageManager, Options.Language, &errors)) {
      Options.Language.clear();
    }
    if (!errors.isEmpty()) {
      transmitmsg(false, errors, 2);
    }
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

  // The files downloads took over from the folders (never deleted by a
  // clean-up), as earlier runs left them.
  SetKeptFilesStore(miscFile(QStringLiteral("keptfiles.zdk")));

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

  // The saved queue: its index now (the queue's totals), a large queue's
  // collection files on threads of their own once the window is up; they
  // join the queue when read (joinSavedQueue). The part folder is known
  // before: the queue names files in it.
  ResolveTempDir(Options);
  startLoadingSavedQueue();

  // Statistics: missing databases created, this start counted.
  m_stats->OpenDatabasesAtStart(m_engine->queue().TransferredBytes);

  // The repair program is the system's par2; nothing is written out.
  const QString par2 = QFileInfo(Options.PAR2cmdpath).isAbsolute()
                           ? Options.PAR2cmdpath
                           : QStandardPaths::findExecutable(Options.PAR2cmdpath);
  // Without it repairs are off for this run only: the setting stays as the
  // user chose it, so a par2 installed later repairs from the next start on.
  m_repairProgramMissing = par2.isEmpty() || !QFileInfo(par2).isExecutable();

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
  markPhase("startup-end");
  return ready;
}

void ZendrikRuntime::startLoadingSavedQueue() {
  if (DataDir.isEmpty()) {
    joinSavedQueue();
    return;
  }
  std::unique_ptr<QueueStore::PendingLoad> load =
      m_engine->store().BeginLoad(DataDir + QStringLiteral("queue"));
  if (!load) {
    joinSavedQueue(); // no queue saved yet
    return;
  }
  m_queueLoad = std::make_unique<SavedQueueLoad>(std::move(load), [this] {
    QMetaObject::invokeMethod(this, &ZendrikRuntime::joinSavedQueue, Qt::QueuedConnection);
  });
  if (!m_queueLoad->background()) {
    joinSavedQueue();
    return;
  }
  // A large queue is read when the program is ready for it (the window:
  // after its first picture), asked from the event loop, once the window
  // has set its turn.
  QMetaObject::invokeMethod(
      this,
      [this] {
        const auto read = [this] {
          if (m_queueLoad) {
            m_queueLoad->start();
          }
        };
        if (m_savedQueueTurn) {
          m_savedQueueTurn(read);
        } else {
          read();
        }
      },
      Qt::QueuedConnection);
}

void ZendrikRuntime::joinSavedQueue() {
  if (m_savedQueueJoined) {
    return;
  }
  m_savedQueueJoined = true;
  QueueLoadResult loaded;
  if (m_queueLoad) {
    QElapsedTimer joining;
    joining.start();
    const std::unique_ptr<QueueStore::PendingLoad> read = m_queueLoad->take();
    m_queueLoad.reset();
    loaded = m_engine->store().JoinLoad(*read, Options.TempDir);
    transmitmsg(true,
                QStringLiteral("%1 collections loaded into the download queue (joined in %2ms).")
                    .arg(loaded.Collections)
                    .arg(joining.elapsed()),
                0);
    if (loaded.Unlisted > 0) {
      transmitmsg(false,
                  QStringLiteral("%1 collections the queue index did not list yet were loaded from "
                                 "their files (the last save was cut short).")
                      .arg(loaded.Unlisted),
                  1);
    }
    const int collections = m_engine->queue().collectionCount();
    const QStringList damage = QueueDamageTexts(loaded, collections, true);
    if (!damage.isEmpty()) {
      reportDamage(damage, [loaded, collections] {
        return DamageBoxText(QueueDamageTexts(loaded, collections, false), false);
      });
    }
  }
  // Checked against the part folders; files that were waiting for the
  // decoder go to it again.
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
  if (decoding && !ShuttingDown) {
    ResumeDecoder();
  }
  Updatequeuesizepanel();
  // New collections join behind the saved ones.
  if (TImportnzbThread *import = m_engine->importThread()) {
    import->start();
  }
  if (!DataDir.isEmpty() && !ShuttingDown) {
    m_engine->saver().start(DataDir + QStringLiteral("queue"));
  }
  markPhase("queue-joined");
  // The post-processing steps that need the queue are taken up now.
  auto takeUp = std::make_shared<TPar2Command>();
  takeUp->Command = TPar2Command::TakeUpSteps;
  m_par2Queues->pushCommands({takeUp});
  emit savedQueueReady();
  if (!FirstShow && !ShuttingDown) {
    startWithQueue();
    emit statusUpdated();
  }
}

void ZendrikRuntime::reportDamage(const QStringList &logLines, std::function<QString()> boxText) {
  for (const QString &line : logLines) {
    transmitmsg(false, line, 2);
  }
  m_damageNotices.push_back(std::move(boxText));
  if (!FirstShow) {
    showDamageNotices();
  }
}

void ZendrikRuntime::showDamageNotices() {
  for (const std::function<QString()> &text : std::exchange(m_damageNotices, {})) {
    emit startupNoticeRequested({text(), true, nullptr});
  }
}

void ZendrikRuntime::startThreads() {
  if (!DataDir.isEmpty()) {
    // Before any collection can end: the reports a stop left owed.
    m_engine->results().loadReports(miscFile(QStringLiteral("reports.zdk")));
  }
  // The import thread starts once the saved queue is in (joinSavedQueue).
  m_engine->startThreads(autoNaming, Options.DecodeThreadPriority, false);
  TDecoderMainHost &decoderHost = *m_engine->decoderHost();
  // The decoder's hold for space pauses downloading; a pause by hand stays.
  decoderHost.setPauseButton({[this] { return pauseDown(); },
                              [this](bool down) {
                                if (down || !PausedByHand) {
                                  setPauseDown(down);
                                }
                              }});
  // Parts of decoded files go once the saved queue no longer lists them
  // and the decoded file is on stable storage.
  decoderHost.setPartDisposal(
      [this](const QStringList &files, const QString &folder, const QString &decoded) {
        m_engine->saver().removeAfterNextSave(files, folder, decoded);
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
    // A question dropped at shut-down leaves its collection as it is; no
    // thread waits for the answer.
    if (m_askForPassword && !ShuttingDown) {
      m_askForPassword(name, std::move(answer));
    }
  };
  services.SetJudged = [this](const QString &collectionId, bool repaired,
                              const QStringList &files) {
    m_engine->results().CollectionJudged(collectionId, repaired, files);
  };
  services.CollectionEnded = [this](const QString &collectionId, bool well) {
    m_engine->results().CollectionEnded(collectionId, well);
  };
  services.SaveQueue = [this](std::function<void(bool)> done) {
    m_engine->saver().saveNowThen(std::move(done));
  };
  m_steps = std::make_unique<TPostProcessSteps>(std::move(services));
  m_indication = std::make_unique<TPostProcessIndication>(this);
  TPar2thread::Context context;
  context.MainObject = this;
  context.Rows = m_par2Rows.get();
  context.Settings = [this] {
    TPar2Settings settings = ReadPar2Settings(Options);
    settings.RepairAutomatically = settings.RepairAutomatically && !m_repairProgramMissing;
    return settings;
  };
  context.DataDir = DataDir;
  context.Steps = m_steps.get();
  context.Indication = m_indication.get();
  m_par2 = std::make_unique<TPar2thread>(context, *m_par2Queues);
  m_folderMoves = std::make_unique<CollectionFolderMoves>(m_engine->queue(), *m_par2Queues);
  connect(m_par2.get(), &TPar2thread::idle, this, &ZendrikRuntime::checkQuitWhenDone);
  Par2ThreadIdle = false;
  m_par2->start(Par2ThreadPriorityFor(Options.Par2ThreadPriority));

  for (const TRuntimeThread &thread : m_threads) {
    if (thread.start) {
      thread.start();
    }
  }
}

void ZendrikRuntime::windowShown() {
  if (!FirstShow) {
    return;
  }
  FirstShow = false;
  markPhase("window-shown");
  const QString replacedFolder = EnsureDownloadFolders();
  ResolveTempDir(Options);
  m_engine->handout().setTempDir(Options.TempDir);
  m_timer->SBdisplayfreespace();
  // The categories come before the command lines: a collection handed over
  // before the first show is named by them.
  LoadCategories(namingSettingsFrom(Options));
  // In the language of the window, which is loaded by now.
  if (!replacedFolder.isEmpty() && Options.DownloadFolderMissing) {
    emit startupNoticeRequested({FormatText(LangText(LangConst::main_errormsg8), {replacedFolder}),
                                 false, &TOptions::DownloadFolderMissing});
  }
  showDamageNotices();
  if (m_repairProgramMissing) {
    transmitmsg(false, LangEnglish(LangConst::main_errormsg6), 2);
    emit startupNoticeRequested({LangText(LangConst::main_errormsg6), true, nullptr});
  }
  m_timer->Graph.reset(16);
  if (m_savedQueueJoined) {
    startWithQueue();
  }
  emit statusUpdated();
}

void ZendrikRuntime::startWithQueue() {
  ApplyStartupActions();
  StartupDone = true;
  if (!PendingCommandLines.isEmpty()) {
    PendingCommandLines.prepend(QCoreApplication::applicationFilePath());
    processcmdlineparametars(PendingCommandLines);
    PendingCommandLines.clear();
  }
  // The blocking quota request comes after the start-up actions and the
  // waiting command lines, so that neither waits for the provider's answer.
  if (!AccountUser.isEmpty() && !AccountPassword.isEmpty()) {
    RequestQuotaSync();
  }
  // The start-up timer: 50 ms after the queue is whole and shown, once.
  m_maintimer.stop();
  m_maintimer.disconnect(this);
  m_maintimer.setSingleShot(true);
  m_maintimer.setInterval(50);
  connect(&m_maintimer, &QTimer::timeout, this, &ZendrikRuntime::finishStartUp);
  m_maintimer.start();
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
