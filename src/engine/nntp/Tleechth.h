#pragma once

#include "engine/nntp/AddressRotation.h"
#include "engine/nntp/DownloadQueues.h"
#include "engine/nntp/NntpTypes.h"
#include "engine/nntp/TaskRecords.h"
#include "engine/nntp/WorkerHost.h"
#include "foundation/Clock.h"
#include "foundation/ConnectionSettings.h"
#include "foundation/Tserver.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStringList>
#include <QThread>

#include <array>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class QEventLoop;
class QTimer;
class TSslNntpCli;

// A download worker: one connection to one news server, driven by a tick
// (one second) and by the ends of its client's requests, all in the worker's
// own event loop. It copies its server record and the connection settings
// when it is made. Others control it only through the Post... calls (queued to
// the worker's own object; a call made before its loop runs waits for it)
// and read only isDisabled() and taskType().
class Tleechth : public QThread {
  Q_OBJECT
public:
  Tleechth(int slotIndex, const Tserver &server, const TConnectionSettings &settings,
           WorkerHost *host, DownloadQueues &queues, ArticleCacheAdmission *cache = nullptr);
  ~Tleechth() override; // the thread must have ended (requestQuit, waitForEnd)
  // The clock of its speed samples, row updates and session times; set before start().
  void setClock(const Clock &clock) { m_clock = &clock; }

  // Message 1324: disable (true) or enable the worker.
  void PostEnable(bool disable);
  // Message 1325: this worker's share of the speed limit, bytes per second.
  void PostSpeedShare(int bytesPerSecond);
  // Drops the connection and the task when the task is an XPAT search.
  void PostAbortXPAT();
  // New work is queued: when idle (no task, between requests), the tick's
  // look for a task runs now instead of within the next second.
  void PostWorkArrived();
  // Ends the event loop; the worker then gives its task back and closes its
  // connection (at most 3 s). Safe before the loop runs.
  void requestQuit();
  // Waits for the thread to end while this (main) thread keeps serving the
  // worker's synchronised calls. False after timeoutMs.
  bool waitForEnd(int timeoutMs);

  bool isDisabled() const { return m_disabled.load(); }
  // The kind of the running task ("MSGID", "HEAD", "GetGroups", "XPAT") or
  // "NIL".
  QString taskType() const;
  int slotIndex() const { return m_slotIndex; }
  int tickState() const { return m_tickStateShared.load(); }

protected:
  void run() override;

private:
  // Messages posted to the worker.
  void post(std::function<void()> fn);
  void postTick();
  template <typename F> void sync(F &&f);
  // Queues f to the main thread and goes on without waiting.
  template <typename F> void toMain(F &&f);
  // Tells the host a result is queued (without waiting).
  void noteResultQueued();

  void Tick();
  void RequestDone(TNntpRequest rq, int errCode);
  void SetDisabled(bool disable);
  void ApplyConnectionSettings();
  void DnsLookupDone(const QList<QHostAddress> &resolved, QHostAddress &chosen);
  void startConnect();
  // Reads the Pause button and, when wanted and not paused, asks for a task,
  // in one synchronised call. Answers whether the button is down.
  bool ReadPauseAndAskForTask(bool wantTask);
  void idleRule();
  void releaseIdleMemory();
  void DropConnection();
  void QuitOrDrop();
  void GiveBackTask();
  void setTaskType(const QString &type);
  void setTickState(int s);
  void Log(bool detail, const QString &text, quint8 level);
  void UpdateRow(bool force, std::optional<QString> status = {}, std::optional<QString> name = {},
                 std::optional<QString> speed = {}, std::optional<QString> percent = {});
  bool SampleSpeed(qint64 bytes);
  QString speedText() const;
  QString connectionText() const;
  int effectiveRetryDelay() const;
  // The session is open (logged in) from here on; it has not yet served a
  // request.
  void sessionOpened();
  // A request of this session ended with a reply of the server.
  void noteReply(int errCode);
  // Counts a failed connection and waits the reconnect delay in state 1.
  void connectionFailed();
  // The last session ended, not by this worker's choice, before it served
  // anything and soon after it opened.
  bool lostAtOnce();

  // Tasks.
  void startTask();
  bool selectGroup(const QString &group, int purpose, std::function<void()> fetch);
  void groupDone(int errCode);
  void articleStart(bool header);
  void articleFetch(bool header);
  void articleEnd(bool header, int errCode);
  void storeBody();
  void ArticleLineReceived(QByteArrayView line);
  void lookForName(QByteArrayView line);
  void countLine(qsizetype length);
  void countBytes(qint64 n);
  void afterBlock();
  void getGroupsStart();
  void listDone(int errCode);
  void xpatStart();
  void xpatSearch();
  void xpatEnd(int errCode);
  void xoverStart();
  void xoverFetch();
  void xoverEnd(int errCode);
  void PostDownloadResult(TResultStatus status);
  void PostGetGroupsResult();
  void RequeueGetGroups();
  void RequeueXPAT();
  void RequeueXover();
  void MarkXPATDone();
  void clearXoverJobs();
  void endTask(); // empty Task, state 0, "NIL", immediate tick
  QString partOfCount() const;
  QString partFilePath() const;
  QString partFolder() const;

  // Set at creation, read-only afterwards.
  const int m_slotIndex;
  const Tserver m_server;
  TConnectionSettings m_settings;
  WorkerHost *const m_host;
  DownloadQueues &m_queues;
  ArticleCacheAdmission *const m_cache;

  // Shared with other threads.
  std::atomic<bool> m_disabled{false};
  std::atomic<int> m_tickStateShared{0};
  mutable std::mutex m_windowMutex; // m_window, m_pending, m_quitRequested
  QObject *m_window = nullptr;
  std::vector<std::function<void()>> m_pending;
  bool m_quitRequested = false;
  mutable std::mutex m_taskTypeMutex; // m_taskType
  QString m_taskType = taskkind::None;

  // The worker thread's own.
  TSslNntpCli *m_client = nullptr;
  QTimer *m_timer = nullptr;
  QEventLoop *m_loop = nullptr;
  bool m_shuttingDown = false;
  int m_tickState = 0;
  int m_tickCount = 0;
  int m_groupPurpose = 0;
  int m_connectFailures = 0; // in a row: failed connects, refused logins, sessions lost at once
  bool m_sessionOpen = false;
  bool m_sessionProved = false;
  qint64 m_sessionStartMs = 0;
  QString m_banner;
  QString m_currentGroup;
  QString m_headerText;
  QStringList m_task;
  TWorkerTask m_current;
  QStringList m_groupLines;
  QStringList m_overviewLines;
  std::array<double, 8> m_speedSamples{};
  double m_meanSpeed = 0;
  int m_sampleIndex = 0;
  const Clock *m_clock = &Clock::system();
  qint64 m_lastSampleMs = -1;
  qint64 m_lastRowUpdateMs = -1;
  qint64 m_bytesSinceSample = 0;
  qint64 m_bytesForTick = 0;
  qint64 m_taskBytes = 0;
  qint64 m_partSize = 0; // 0: not a number or not above 0
  qint64 m_articleCacheSize = 0;
  bool m_skipFileIfExists = true;
  WorkerHost::Row m_row;
  QString m_articleFileName;
  int m_articlePercent = 0;
  bool m_nameFound = false;
  int m_nameLines = 0;
  bool m_skipFile = false;
  bool m_paused = false;
  QByteArray m_body;
  // The part folder this worker made last: the next parts of the same file
  // go there without looking at every folder of its path again.
  QString m_madeFolder;
  int m_matchCount = 0;
  TAddressRotation m_addresses;
};

// Runs f on the main thread while this worker waits (never under a lock).
template <typename F> void Tleechth::sync(F &&f) {
  if (!m_host)
    return;
  QObject *ctx = m_host->mainContext();
  if (!ctx || ctx->thread() == QThread::currentThread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(ctx, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

template <typename F> void Tleechth::toMain(F &&f) {
  if (!m_host)
    return;
  QObject *ctx = m_host->mainContext();
  if (!ctx || ctx->thread() == QThread::currentThread()) {
    f();
    return;
  }
  QMetaObject::invokeMethod(ctx, std::forward<F>(f), Qt::QueuedConnection);
}
