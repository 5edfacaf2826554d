#pragma once

#include "engine/DownloadEngine.h"
#include "engine/DownloadResultServices.h"
#include "engine/nntp/ConnectionWorker.h"
#include "engine/nzb/NzbCollectionBuilder.h"
#include "foundation/Clock.h"
#include "foundation/JobQueue.h"
#include "foundation/MaxSpeedLearner.h"
#include "foundation/ProviderSettings.h"
#include "postprocess/Par2Queues.h"
#include "postprocess/PlayQueueEntry.h"
#include "postprocess/PostProcessIndication.h"
#include "postprocess/RefundRequests.h"
#include "shell/CollectionQuestions.h"
#include "shell/CommandLine.h"
#include "shell/MainTimerHost.h"
#include "shell/QuotaService.h"
#include "shell/RunOutcome.h"
#include "shell/StartupNotice.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class HttpClient;
struct WebProxyFields;
class LogBook;
class LogModel;
class MainTimer;
class NzbPlayControl;
class StandbyBlocker;
class StatsRecorder;
class TPar2RowModel;
class TPar2thread;
class TPostProcessSteps;
class Clock;
class CollectionFolderMoves;

// A thread of another subsystem that the runtime starts and stops (the
// decoder, the post-processing): told to stop at shut-down, and waited for
// until done() says its body has ended (no done(): nothing to wait for).
struct TRuntimeThread {
  std::function<void()> start;
  std::function<void()> requestStop;
  std::function<bool()> done;
};

// The running program without its windows: start-up in its order
// (startUp, windowShown, finishStartUp) with the import, decoder and
// post-processing threads, the main timer with the per-second and per-minute
// work, the close road (mayClose, shutDown) and the program's own
// command line. The main window calls into it and repaints from
// statusUpdated(); src/app wires the real download workers and the window.
// Main thread only.
class ProviderServices;

class ZendrikRuntime : public QObject,
                       public MainTimerHost,
                       public DownloadResultServices,
                       public NzbImportServices,
                       public IPostProcessDesktop,
                       public RefundService,
                       public QuotaServiceHost {
  Q_OBJECT
public:
  // programFolder: where the program file lies (the portable "misc" rule).
  explicit ZendrikRuntime(const QString &programFolder, QObject *parent = nullptr);
  ~ZendrikRuntime() override;

  // Seams, set before startUp.
  void setClock(const Clock *clock);               // default: the system clock
  void setStandbyBlocker(StandbyBlocker *blocker); // default: logind
  // The download workers: the factory and the host they call back; without
  // a factory Connect starts no worker.
  struct TWorkerWiring {
    std::unique_ptr<QObject> host; // the main-thread side the workers call
    std::unique_ptr<ConnectionWorkerFactory> factory;
  };
  using WorkerWiring = std::function<TWorkerWiring(ZendrikRuntime &)>;
  void setWorkerWiring(WorkerWiring wiring) { m_workerWiring = std::move(wiring); }
  // The real download workers (Tleechth through TleechthFactory, answered by
  // a MainWorkerHost on the queue, the hand-out and the connection control).
  static TWorkerWiring RealWorkers(ZendrikRuntime &runtime);
  // The window's side of the result processing (tray balloon, dialogs, NFO
  // viewer); null: those calls do nothing.
  void setWindowServices(DownloadResultServices *services) { m_windowServices = services; }
  // The newsgroup list (the LIST answers) and the XPAT result rows (the
  // status of rows linked to queued files); null: nobody shows them.
  void setNewsgroupServices(DownloadResultServices *groupList, QueueServices *xpatRows) {
    m_groupList = groupList;
    m_xpatRows = xpatRows;
  }
  // The main-thread side the download workers call (after FormCreate).
  QObject *workerHost() const { return m_workerHost.get(); }
  // The Abort/Ignore questions about collections the program paused (no
  // PAR2 data, too old, incomplete, too long a path); the window shows them.
  CollectionQuestions &questions() { return *m_questions; }
  void addThread(const TRuntimeThread &thread) { m_threads.push_back(thread); }
  void setLogView(LogModel *view) { m_logView = view; }
  // The window's dialogs: the close confirmation (true: close) and the error box.
  void setConfirmClose(std::function<bool()> confirm) { m_confirmClose = std::move(confirm); }
  void setErrorBox(std::function<void(const QString &)> box) { m_errorBox = std::move(box); }
  // The PAR2 list's part of the automatic cleanup (removing finished sets).
  void setPar2Cleanup(std::function<void()> cleanup) { m_par2Cleanup = std::move(cleanup); }
  // Empties the search histories, the enter-name list among them ("Clear
  // history on program exit"); the shut-down runs it before it saves any.
  void setHistoryClearer(std::function<void()> clear) { m_clearHistories = std::move(clear); }
  // The question for a protected collection's password (its name, and where
  // the answer goes: true with the password typed, false when cancelled).
  // It must return at once and answer later; from the shut-down on no
  // question is put any more.
  void setPasswordQuestion(
      std::function<void(const QString &, std::function<void(bool, const QString &)>)> ask) {
    m_askForPassword = std::move(ask);
  }
  // The tray balloon of post-processing (title, text, the folder a click opens).
  void setTrayBalloon(std::function<void(const QString &, const QString &, const QString &)> show) {
    m_trayBalloon = std::move(show);
  }
  // Opens the server wizard (the start-up timer does when there is no
  // account); the opener keeps it to one window.
  void setServerWizard(std::function<void()> open) { m_openServerWizard = std::move(open); }
  // Longest wait of the shut-down for the threads: rounds of 10 ms.
  void setShutdownRounds(int rounds) { m_shutdownRounds = rounds; }
  // The per-minute shutdown-when-done check (the desktop's); none: nothing.
  void setShutdownWhenDoneCheck(std::function<void(bool)> check) {
    m_shutdownWhenDone = std::move(check);
  }
  void setMainTimerInterval(int ms) { m_mainInterval = ms; }

  // Start-up, in its order.
  bool startUp();
  void windowShown();
  void finishStartUp();
  // The saved queue is read in startUp (a large one on threads of its own,
  // from its turn on) and joins the queue in one update on the main thread
  // once read (queued to the event loop), or at once when the shut-down
  // begins. Until then nothing
  // downloads, saves the queue or adds to it: the import thread, the queue's
  // saver and the start-up's actions and command lines wait for it.
  bool savedQueueJoined() const { return m_savedQueueJoined; }
  void joinSavedQueue();
  // When a large saved queue is read on its threads (it joins once read):
  // Turn is given the start of the reading and runs it when the program is
  // ready for it (the window: after its first picture, so that it shows and
  // answers first); none: at once from the event loop. The shut-down reads
  // and joins at once all the same.
  void setSavedQueueTurn(std::function<void(std::function<void()>)> turn) {
    m_savedQueueTurn = std::move(turn);
  }
  // Close road. mayClose: true when the window may close.
  bool mayClose();
  void shutDown();
  // A termination signal or the end of the session: the whole close road
  // without asking.
  void terminate();

  // Command lines (the program's own, and those of later instances).
  void processcmdlineparametars(const QStringList &arguments);
  void queueCommandLine(const QStringList &arguments); // before StartupDone: kept
  // An import job made elsewhere (an NZB fetched for a feed): counted with
  // the others, so the work is not done before it is.
  void queueImportJob(const TNZBImportJob &job);

  // Buttons.
  void setConnected(bool down);
  void setPauseDown(bool down) override;
  // The user's Pause (button, menus, start-up action, command line): a pause
  // the scheduler leaves alone.
  void pauseByHand(bool down);
  bool PausedByHand = false;
  void setSchedulerDown(bool down) override;
  // A speed-limit menu item (0 no limit, 1..9 tenths): the user's level.
  void chooseSpeedLevel(int level);
  void ApplyStartupActions();

  // The queue, the cache, the connections, the import and the decoder.
  DownloadEngine &engine() { return *m_engine; }
  const Clock &clock() const { return *m_clock; }
  MainTimer &mainTimer() { return *m_timer; }
  StatsRecorder &stats() { return *m_stats; }
  LogBook &logBook() { return *m_log; }
  MaxSpeedLearner &learner() { return m_learner; }
  TPar2thread *par2Thread() { return m_par2.get(); }
  TPar2RowModel &par2Rows() { return *m_par2Rows; }
  Par2Queues &par2Queues() { return *m_par2Queues; }
  // No par2 program was found at start: repairs are off for this run, the
  // setting stays as the user chose it.
  bool repairProgramMissing() const { return m_repairProgramMissing; }
  // The PAR2 list's stop command: ends a running par2 program.
  void StopRepair();
  // Play while downloading: the queue's Play command on one collection, and
  // the one play thread's owner.
  void playCollection(QueueTreeNode *collection);
  NzbPlayControl &play() { return *m_play; }
  // The proxy fields of the provider's web clients (version check, quota,
  // refund), for the proxy of the settings.
  QList<WebProxyFields *> httpClients() const;
  // The tray icon list the post-processing chose ("GreenZ16", ...).
  QString TrayIconList = QStringLiteral("GreenZ16");

  bool StartupDone = false;
  bool CloseAccepted = false;
  bool ShutdownDone = false;
  bool ShuttingDown = false; // from the first step of the shut-down on
  bool FirstShow = true;
  bool QuitWhenDone = false;
  QStringList PendingCommandLines;
  QString AccountUser;
  QString AccountPassword;
  TProviderSettings Provider; // the provider's values, read at startUp
  bool ShutdownButtonDown = false;
  // Download folders of the collections finished in this run (for the exit line).
  QStringList FinishedFolders;
  // What a run that quit when done left undone (for standard error) and the
  // program's exit status from it.
  QStringList ExitReport;
  int ExitStatus = TRunOutcome::ExitDone;

  // MainTimerHost
  void updatefinishlist() override;
  void ShareSpeedLimit() override;
  void Updatelog() override;
  bool connectionsStopped() const override;
  bool connected() const override;
  void clickConnect(bool down) override { setConnected(down); }
  bool pauseDown() const override;
  bool schedulerDown() const override;
  bool shutdownDown() const override { return ShutdownButtonDown; }
  void SetspeedLimit(int level) override;
  QString speedLimitText() const override;
  qint64 globalSpeedLimit() const override;
  qint64 queueRemainingBytes() const override;
  bool queueHasWork() const override;
  qint64 collectionInProgressRemaining() const override;
  qint64 collectionInProgressTotal() const override;
  qint64 transferredBytes() const override;
  void addTransferredBytes(qint64 bytes) override;
  void WatchSpaceHold() override;
  bool decoderIdle() const override;
  bool postProcessingIdle() const override;
  void cleanUp() override;
  void downloadtreeSave() override;
  void schedulerchecking() override;
  void Savelogbuffer() override;
  bool ScanMonitorFolder() override;
  void PruneDownloadHistory() override;
  void AddSpeedHistoryRecord(qint64 speed, qint64 bytes) override;
  void SaveMiscStats() override;
  qint64 finishedCollections() const override;
  void FlushOldCachedArticles(int minutes) override;
  void ShutdownWhenDoneCheck(bool newFromFolder) override {
    if (m_shutdownWhenDone && !ShuttingDown) {
      m_shutdownWhenDone(newFromFolder);
    }
  }
  void statusChanged() override;
  bool etaSelection(qint64 *bytes, QDateTime *until) const override;
  bool queueTabActive() const override { return QueueTabActive; }
  QDateTime lastQueueAgeUpdate() const override;
  void DownloadqueueAge() override;
  // ETA on selection: the selected rows' remaining bytes, for five seconds.
  void requestSelectionEta(qint64 bytes);
  bool QueueTabActive = true; // the download queue tab is the active page

  // DownloadResultServices (the window's calls pass on to it)
  void Updatequeuesizepanel() override;
  void ResumeDecoder() override;
  void AnnounceFinishedCollection(QueueTreeNode *collection) override;
  void AddDownloadHistoryRecord(const QString &name) override;
  void AddReportHistoryRecord(const QString &name, const QString &reportKey) override;
  void ShowHeaderText(const QString &caption, const QString &text) override;
  void ShowQuotaText(const QString &text) override;
  void StartDeferredWarning() override;
  void OpenDecodedFile(const QString &path) override;
  void StartNoPar2Dialog() override;
  void GroupListReady(const QList<TGroupListEntry> &groups, int processed, int total) override;
  void GroupListRefused(const QString &answer) override;

  // NzbImportServices (queue and import)
  void DiscardCachedArticles(const QString &fileId) override;
  void RetryDecode(QueueTreeNode *file) override;
  void UpdateXPATNodeStatus(QueueTreeNode *file, TXPATResultData *row, bool inQueue,
                            bool downloaded, bool finished) override;
  void ShowImportWarning(TImportWarning kind, const QString &text, bool wasPaused,
                         QueueTreeNode *collection) override;
  // Goes once the saved queue holds the import.
  void RemoveImportedNzb(const QString &path) override;
  // Play while downloading: the import's option, the decoded volumes, the
  // removal of the playing collection.
  void StartNZBPlay(QueueTreeNode *collection) override;
  void PlayArchive(QueueTreeNode *collection, const QString &path, bool firstVolume) override;
  void StopPlayThread() override;

  // IPostProcessDesktop
  void SetTrayIconList(const QString &name) override;
  void SetApplicationIcon(const QString &name) override {
    ApplicationIconList = name;
    emit statusUpdated();
  }
  void SetTaskbarProgress(Progress state, int position) override;
  void SetOverlayIcon(int index) override;
  void SetTaskbarProgressPosition(int percent) override;
  bool PauseButtonDown() const override { return pauseDown(); }
  void SetPauseButtonDown(bool down) override { setPauseDown(down); }
  void ShowTrayBalloon(const QString &title, const QString &text, const QString &folder) override {
    if (m_trayBalloon) {
      m_trayBalloon(title, text, folder);
    }
  }

  // RefundService: the provider's two-step refund, sent asynchronously; a
  // run that quits when done waits for its outcome.
  void SendRefundRequest(const QString &bytes) override;

  // The provider account's services (quota, refund, version check); made by
  // startUp.
  ProviderServices *provider() { return m_provider.get(); }
  void RequestQuotaAsync() override;
  // The version check (the Version? button, the daily check); the window
  // shows its answer.
  void mtb_newversion_buttonClick() override;
  // The blocking quota request (first show, the server wizard); an error box
  // when no answer came.
  void RequestQuotaSync();
  // QuotaServiceHost
  void QuotaAnswered(qint64 bytes) override;
  void ShowQuotaError(const QString &text) override;

  // The post-processing's application icon (empty: the window's own); the
  // window shows it.
  QString ApplicationIconList;

signals:
  // The saved queue is in the queue (joinSavedQueue).
  void savedQueueReady();
  // Once a second and after every change of the buttons: repaint.
  void statusUpdated();
  // The runtime wants the window closed (termination, quit when done).
  void closeRequested();
  // A run that quits when done waits for something only the user or the
  // disk can change: why, once each time it starts waiting (for standard
  // error).
  void quitWhenDoneWaits(const QString &why);
  // The close road has ended; the event loop may quit.
  void shutdownFinished();
  // A command line asked the window to minimise (to the tray, or the taskbar).
  void minimizeRequested(bool toTray);
  // A warning for the window to show a moment later (msgdialogtimer).
  void warningRequested(const QString &text);
  // A notice of the start-up (a download folder replaced, no repair
  // program), sent at the first showing for the window to show a moment later.
  void startupNoticeRequested(const TStartupNotice &notice);

private:
  // The workers are stopped and every thread's body has ended.
  bool allThreadsDone() const;
  // Rounds of 10 ms with the events served; true once every thread ended.
  bool waitForThreads(int rounds);
  bool workFinished() const;
  void quitWhenDone();
  // With /quitwhendone: looks at once whether the work is finished, after a
  // step that may have finished it (results taken, a thread idle).
  void checkQuitWhenDone();
  // Says once, while quitting when done, that downloading waits for disk
  // space; every second.
  void sayWhyQuitWaits();
  QString spaceWait() const;
  // Logs the pause and asks about it.
  void askAboutPause(const TCollectionQuestion &question);
  void queueNzb(const TCommandLineItem &item);
  void startThreads();
  void stopThreads();
  // The first show's part that needs the whole queue: the start-up actions,
  // the command lines kept so far and the start-up timer.
  void startWithQueue();
  void startLoadingSavedQueue();
  // A damaged file of the data folder: said in the log now, in a box once
  // the window shows (in its language then).
  void reportDamage(const QStringList &logLines, std::function<QString()> boxText);
  void showDamageNotices();

  QString m_programFolder;
  const Clock *m_clock = &Clock::system();
  std::unique_ptr<StandbyBlocker> m_ownStandby;
  StandbyBlocker *m_standby = nullptr;
  WorkerWiring m_workerWiring;
  std::vector<TRuntimeThread> m_threads;
  LogModel *m_logView = nullptr;
  DownloadResultServices *m_windowServices = nullptr;
  DownloadResultServices *m_groupList = nullptr;
  QueueServices *m_xpatRows = nullptr;
  std::function<void(const QString &, std::function<void(bool, const QString &)>)> m_askForPassword;
  std::function<void(const QString &, const QString &, const QString &)> m_trayBalloon;
  std::function<bool()> m_confirmClose;
  std::function<void(const QString &)> m_errorBox;
  std::function<void()> m_par2Cleanup;
  std::function<void()> m_clearHistories;
  std::function<void()> m_openServerWizard;
  std::function<void(bool)> m_shutdownWhenDone;
  std::function<void(std::function<void()>)> m_savedQueueTurn;
  int m_shutdownRounds = 1000;
  int m_mainInterval = 500;
  bool m_repairProgramMissing = false;
  bool m_quitWaitSaid = false;                           // this wait for space was said
  std::vector<std::function<QString()>> m_damageNotices; // for the boxes
  int m_namingImports = 0; // command-line NZB files being named, not queued yet
  qint64 m_selectionEtaBytes = 0;
  QDateTime m_selectionEtaUntil;

  MaxSpeedLearner m_learner;
  // The post-processing thread's work; before its producers and the thread,
  // and let go with a thread that outlives the shut-down.
  std::unique_ptr<Par2Queues> m_par2Queues = std::make_unique<Par2Queues>();
  std::unique_ptr<DownloadEngine> m_engine;
  // First volumes for the play thread; before the control that starts it.
  JobQueue<PlayQueueEntry> PlayQueue;
  std::unique_ptr<NzbPlayControl> m_play;
  std::unique_ptr<CollectionQuestions> m_questions;
  std::unique_ptr<RunOutcome> m_outcome;
  std::unique_ptr<LogBook> m_log;
  std::unique_ptr<StatsRecorder> m_stats;
  std::unique_ptr<MainTimer> m_timer;
  std::unique_ptr<TPar2RowModel> m_par2Rows;
  RefundRequests m_refunds{this};
  std::unique_ptr<TPostProcessSteps> m_steps;
  std::unique_ptr<TPostProcessIndication> m_indication;
  std::unique_ptr<TPar2thread> m_par2;
  std::unique_ptr<CollectionFolderMoves> m_folderMoves; // of renamed collections
  std::vector<std::unique_ptr<HttpClient>> m_httpClients;
  std::unique_ptr<ProviderServices> m_provider; // on the three clients above
  std::unique_ptr<QObject> m_workerHost;
  std::unique_ptr<class SavedQueueLoad> m_queueLoad;
  bool m_savedQueueJoined = false;
  QTimer m_maintimer;
};
