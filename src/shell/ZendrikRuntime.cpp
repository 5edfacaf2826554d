#include "shell/ZendrikRuntime.h"

#include "engine/ConnectionControl.h"
#include "engine/ConnectionWorker.h"
#include "engine/DownloadResults.h"
#include "engine/NzbImportEntry.h"
#include "engine/QueueModel.h"
#include "engine/QueueStore.h"
#include "engine/TDownlist.h"
#include "engine/TImportnzbThread.h"
#include "engine/TaskHandout.h"
#include "foundation/AppPaths.h"
#include "foundation/Categories.h"
#include "foundation/ConfigFile.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/Log.h"
#include "foundation/LogBook.h"
#include "foundation/NamingSettings.h"
#include "foundation/NamingStep.h"
#include "foundation/Options.h"
#include "foundation/ResolveTempDir.h"
#include "foundation/ServersFile.h"
#include "foundation/SharedState.h"
#include "shell/LogindStandbyBlocker.h"
#include "shell/MainTimer.h"
#include "shell/ProgramIdentity.h"
#include "shell/StatusFile.h"
#include "shell/TickClock.h"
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

// Hands the connection control's requests to the real factory once the
// workers are wired; until then Connect makes no worker.
class ForwardingWorkerFactory : public ConnectionWorkerFactory {
public:
  std::unique_ptr<ConnectionWorker> create(int slotIndex, const Tserver &server,
                                           int priority) override {
    return target ? target->create(slotIndex, server, priority) : nullptr;
  }
  std::unique_ptr<ConnectionWorkerFactory> target;
};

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
  m_queue = std::make_unique<QueueModel>();
  m_store = std::make_unique<QueueStore>(*m_queue);
  m_handout = std::make_unique<TaskHandout>(*m_queue);
  m_results = std::make_unique<DownloadResults>(*m_queue);
  m_results->setServices(this);
  m_factory = std::make_unique<ForwardingWorkerFactory>();
  m_control = std::make_unique<ConnectionControl>(*m_factory, Servers);
  m_control->setOptions(&Options);
  m_maintimer.setTimerType(Qt::PreciseTimer);
}

ZendrikRuntime::~ZendrikRuntime() {
  if (!ShutdownDone) {
    FormDestroy();
  }
  if (ImportThread == m_importThread.get()) {
    ImportThread = nullptr;
  }
}

void ZendrikRuntime::setClock(TickClock *clock) {
  m_clock = clock;
}
void ZendrikRuntime::setStandbyBlocker(StandbyBlocker *blocker) {
  m_standby = blocker;
}

bool ZendrikRuntime::FormCreate() {
  if (m_clock == nullptr) {
    m_ownClock = std::make_unique<SystemTickClock>();
    m_clock = m_ownClock.get();
  }
  if (m_standby == nullptr) {
    m_ownStandby = std::make_unique<LogindStandbyBlocker>();
    m_standby = m_ownStandby.get();
  }
  InitProgramFormatSettings();

  // The data folder, its misc, queue and log folders, the buffer size.
  const bool ready = applyDataFolder(chooseDataFolder(m_programFolder));
  m_log = std::make_unique<LogBook>(m_logView, DataDir + QStringLiteral("log"));
  m_stats = std::make_unique<StatsRecorder>(miscFolder());
  m_stats->setErrorBox(m_errorBox);
  m_timer =
      std::make_unique<MainTimer>(*this, Options, SessionStats, *m_clock, *m_standby, m_learner);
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
  config.Lang_setting_load(ConfigFile::DefaultFileName());
  config.CFG_load(ConfigFile::DefaultFileName());
  m_control->setDataFolder(DataDir);
  m_handout->setTempDir(Options.TempDir);
  m_handout->setRetryDelay(Options.RetryDelay);
  Updatequeuesizepanel();

  // Threads: the import thread, then the decoder and post-processing threads
  // of their subsystems.
  m_importEntry = std::make_unique<NzbImportEntry>(autoNaming);
  m_importThread = std::make_unique<TImportnzbThread>(*m_queue, nullptr, ImportJobs);
  ImportThread = m_importThread.get();
  connect(
      m_importThread.get(), &TImportnzbThread::jobFinished, this,
      [this] { m_importsPending = qMax(0, m_importsPending - 1); }, Qt::QueuedConnection);
  m_importThread->start();
  setThreadFlag(DecoderThreadDone, m_threads.empty());
  setThreadFlag(Par2ThreadDone, m_threads.size() < 2);
  for (const TRuntimeThread &thread : m_threads) {
    if (thread.start) {
      thread.start();
    }
  }

  // Server list and provider account.
  if (QFileInfo::exists(miscFile(QStringLiteral("servers.zdk")))) {
    LoadServers(miscFile(QStringLiteral("servers.zdk")));
  }
  if (Servers.size() == 2 && !Servers.first().isEmpty()) {
    AccountUser = Servers.first().first().UserName;
    AccountPassword = Servers.first().first().Password;
  }
  if (m_workerWiring) {
    TWorkerWiring wiring = m_workerWiring(*this);
    m_workerHost = std::move(wiring.host);
    m_factory->target = std::move(wiring.factory);
  }

  // The saved queue; files that were waiting for the decoder go to it again.
  const QueueLoadResult loaded =
      m_store->downloadtreeLoad(DataDir + QStringLiteral("queue"), Options.TempDir);
  if (!loaded.DecoderJobs.isEmpty()) {
    for (const QStringList &job : loaded.DecoderJobs) {
      DecoderJobs.append(job);
    }
    DecoderIdle = false;
    ResumeDecoder();
  }
  Updatequeuesizepanel();

  // Statistics: missing databases created, this start counted.
  m_stats->OpenDatabasesAtStart(m_queue->TransferredBytes);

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
    const int ms = m_queue->HistoryIndex.LoadFromFile(history);
    transmitmsg(true,
                QStringLiteral("%1 items loaded into download history list in %2ms.")
                    .arg(m_queue->HistoryIndex.Count())
                    .arg(ms),
                0);
  }
  PruneDownloadHistory();
  m_log->ChangeDayLogCleanup(Options.Keeplastdays, QDate::currentDate());
  return ready;
}

void ZendrikRuntime::FormShow() {
  if (!FirstShow) {
    return;
  }
  FirstShow = false;
  ensureDownloadFolders();
  ResolveTempDir(Options);
  m_handout->setTempDir(Options.TempDir);
  m_timer->SBdisplayfreespace();
  // The categories come before the command lines: a collection handed over
  // before the first show is named by them.
  LoadCategories(namingSettingsFrom(Options));
  ApplyStartupActions();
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
  connect(&m_maintimer, &QTimer::timeout, this, &ZendrikRuntime::OnStartup);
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
    mtb_connect_buttonClick(true);
  }
  if (Options.Pause) {
    setPauseDown(true);
  }
  if (Options.Scheduler) {
    m_timer->mtb_scheduler_buttonClick(true);
  }
  if (Options.Shutdown) {
    ShutdownButtonDown = true;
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

void ZendrikRuntime::OnStartup() {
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
    if (QuitWhenDone && workFinished()) {
      QuitWhenDone = false;
      emit closeRequested();
    }
  });
  m_maintimer.start();
  if (Options.MonitorFolderForNZBfiles) {
    ScanMonitorFolder();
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
  ++m_importsPending;
  m_importEntry->QueueOneNzb(file.absoluteFilePath(), item.jobOptions, QString());
}

void ZendrikRuntime::processcmdlineparametars(const QStringList &arguments) {
  if (ShuttingDown) {
    return;
  }
  for (const TCommandLineItem &item : parseCommandLine(arguments)) {
    switch (item.kind) {
    case TCommandLineItem::Connect:
      if (!connected()) {
        mtb_connect_buttonClick(true);
      }
      break;
    case TCommandLineItem::Disconnect:
      if (connected()) {
        mtb_connect_buttonClick(false);
      }
      break;
    case TCommandLineItem::Pause:
      setPauseDown(true);
      break;
    case TCommandLineItem::Unpause:
      setPauseDown(false);
      break;
    case TCommandLineItem::Nzb:
      queueNzb(item);
      break;
    case TCommandLineItem::QuitWhenDone:
      QuitWhenDone = true;
      break;
    case TCommandLineItem::Minimize:
    case TCommandLineItem::Tray:
      break; // the window's
    }
  }
  emit statusUpdated();
}

bool ZendrikRuntime::workFinished() const {
  const bool importing = ImportJobs.count() > 0;
  const bool results = FinishList.count() > 0;
  return !importing && m_importsPending == 0 && !results && m_queue->QueueRemainingBytes == 0 &&
         decoderIdle() && PostProcessingIdle;
}

void ZendrikRuntime::mtb_connect_buttonClick(bool down) {
  if (ShuttingDown && down) {
    return; // nothing restarts work once the shut-down began
  }
  m_control->mtb_connect_buttonClick(down);
  emit statusUpdated();
}

void ZendrikRuntime::setPauseDown(bool down) {
  m_control->PauseButtonDown = down;
  emit statusUpdated();
}

void ZendrikRuntime::setSchedulerDown(bool down) {
  m_schedulerDown = down;
}

bool ZendrikRuntime::FormCloseQuery() {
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
  FormDestroy();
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

void ZendrikRuntime::FormDestroy() {
  if (ShutdownDone || ShuttingDown) {
    return;
  }
  ShuttingDown = true;
  m_control->StopConnectionThreads();
  setThreadFlag(ConnectionsStopped, true);
  m_maintimer.stop();
  saveAddToQueueHistory();
  if (m_timer && m_timer->StandbyBlocked) {
    m_timer->SetStandbyBlock(false);
  }
  if (!Options.SavePAR2info) {
    QFile::remove(miscFile(QStringLiteral("par2info.zdk")));
  }
  if (m_importThread) {
    m_importThread->Terminate();
  }
  for (const TRuntimeThread &thread : m_threads) {
    if (thread.requestStop) {
      thread.requestStop();
    }
  }
  waitForThreads();
  if (m_importThread && m_importThread->wait(100)) {
    ImportThread = nullptr;
  }
  transmitmsg(false, closedLogLine(), 1);
  if (m_log) {
    m_log->Updatelog();
  }
  m_results->updatefinishlist();
  if (!DataDir.isEmpty()) {
    QDir().mkpath(miscFolder());
    QDir().mkpath(DataDir + QStringLiteral("queue"));
    m_store->SaveQueue(DataDir + QStringLiteral("queue"));
    ConfigFile(Options, &m_learner).CFG_save(miscFolder(), QStringLiteral("config.zdk"));
    m_queue->HistoryIndex.SaveToFile(miscFile(QStringLiteral("dhistory.zdk")));
  }
  if (m_log) {
    m_log->shutdown();
  }
  if (!Options.TempDir.isEmpty()) {
    m_queue->DeleteOrphanTempFolders();
  }
  SaveMiscStats();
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
  m_results->updatefinishlist();
}

void ZendrikRuntime::ShareSpeedLimit() {
  m_control->ShareSpeedLimit();
}

void ZendrikRuntime::Updatelog() {
  if (m_log) {
    m_log->Updatelog();
  }
}

bool ZendrikRuntime::connected() const {
  return m_control->ConnectButtonDown;
}
bool ZendrikRuntime::pauseDown() const {
  return m_control->PauseButtonDown;
}

void ZendrikRuntime::SetspeedLimit(int level) {
  m_control->SetspeedLimit(level);
}
QString ZendrikRuntime::speedLimitText() const {
  return m_control->SpeedLimitText;
}
qint64 ZendrikRuntime::globalSpeedLimit() const {
  return m_control->GlobalSpeedLimit;
}
qint64 ZendrikRuntime::queueRemainingBytes() const {
  return m_queue->QueueRemainingBytes;
}

qint64 ZendrikRuntime::collectionInProgressRemaining() const {
  return m_handout->CollectionInProgress.Remaining;
}

qint64 ZendrikRuntime::collectionInProgressTotal() const {
  return m_handout->CollectionInProgress.Total;
}

qint64 ZendrikRuntime::transferredBytes() const {
  return m_queue->TransferredBytes;
}
void ZendrikRuntime::addTransferredBytes(qint64 bytes) {
  m_queue->TransferredBytes += bytes;
}

bool ZendrikRuntime::decoderIdle() const {
  if (!DecoderIdle) {
    return false;
  }
  return DecoderJobs.count() == 0;
}

void ZendrikRuntime::mtb_cleanup_buttonClick() {
  m_queue->CleanupQueue();
}

void ZendrikRuntime::downloadtreeSave() {
  m_store->SaveQueue(DataDir + QStringLiteral("queue"));
}

void ZendrikRuntime::schedulerchecking() {
  m_control->schedulerchecking();
}

void ZendrikRuntime::Savelogbuffer() {
  if (m_log) {
    m_log->Savelogbuffer();
  }
}

bool ZendrikRuntime::ScanMonitorFolder() {
  return !ShuttingDown && m_importEntry && m_importEntry->ScanMonitorFolder();
}

void ZendrikRuntime::PruneDownloadHistory() {
  ::PruneDownloadHistory(m_queue->HistoryIndex);
  m_timer->HistoryPruneMinutes = 0;
}

void ZendrikRuntime::AddSpeedHistoryRecord(qint64 speed, qint64 bytes) {
  m_stats->AddSpeedHistoryRecord(speed, bytes);
}

void ZendrikRuntime::SaveMiscStats() {
  if (!m_stats) {
    return;
  }
  SessionStats.Collections = m_results->FinishedCollectionsCount;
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
  DecoderIdle = false;
  if (resumeDecoderHook) {
    resumeDecoderHook();
  }
}

void ZendrikRuntime::AnnounceFinishedCollection(QueueTreeNode *collection) {
  if (collection != nullptr && !FinishedFolders.contains(collection->DownloadDir)) {
    FinishedFolders << collection->DownloadDir;
  }
}

void ZendrikRuntime::AddDownloadHistoryRecord(const QString &name) {
  if (m_stats) {
    m_stats->AddDownloadHistoryRecord(name);
  }
}
