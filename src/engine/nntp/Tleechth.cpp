/*
 * Runs one download worker: a thread with its own NNTP client, driven by a timer through the
 * states in m_tickState. Other threads reach it through post, which queues work to its event loop.
 * Tick asks the host for a task while idle, starts it on a ready connection and watches the
 * timeouts of the other states; RequestDone takes the end of each client request and moves the
 * state on. A task leaves the worker as a result or goes back through GiveBackTask or a requeue,
 * which has to come before DropConnection, because that forgets the task.
 */
#include "engine/nntp/Tleechth.h"

#include "engine/nntp/ProtocolText.h"
#include "engine/nntp/TNntpCli.h"
#include "foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTimer>

#include <cmath>
#include <stdexcept>

namespace {

constexpr int ShutdownWaitMs = 3000;

// Rounds to one decimal: 12.36 gives 12.4.
double roundTenth(double v) {
  return std::round(v * 10.0) / 10.0;
}

} // namespace

Tleechth::Tleechth(int slotIndex, const Tserver &server, const TConnectionSettings &settings,
                   WorkerHost *host, DownloadQueues &queues, ArticleCacheAdmission *cache)
    : m_slotIndex(slotIndex), m_server(server), m_settings(settings), m_host(host),
      m_queues(queues), m_cache(cache) {}

Tleechth::~Tleechth() {
  if (isRunning()) {
    requestQuit();
    // 5 seconds: the 3 that run() may spend waiting for the connection to close, and 2 to spare.
    waitForEnd(ShutdownWaitMs + 2000);
  }
}

// ---------------------------------------------------------------- control

void Tleechth::post(std::function<void()> fn) {
  // Runs on the worker's thread, in its loop; dropped while it shuts down.
  auto guarded = [this, fn = std::move(fn)] {
    if (!m_shuttingDown)
      fn();
  };
  // The lock keeps m_window alive during the call, as run() clears the pointer under the same lock
  // before the object goes. Work posted before the window exists waits in m_pending; after
  // requestQuit it is dropped.
  std::lock_guard guard(m_windowMutex);
  if (m_window)
    QMetaObject::invokeMethod(m_window, guarded, Qt::QueuedConnection);
  else if (!m_quitRequested)
    m_pending.push_back(guarded);
}

void Tleechth::PostEnable(bool disable) {
  post([this, disable] { SetDisabled(disable); });
}

void Tleechth::PostSpeedShare(int bytesPerSecond) {
  post([this, bytesPerSecond] { m_client->setBandwidthLimit(bytesPerSecond); });
}

void Tleechth::PostWorkArrived() {
  // Saves an idle worker the wait for its next timer tick. The state is checked here, on the
  // worker's thread, because it may have changed since the post.
  post([this] {
    if (!m_shuttingDown && m_tickState == 0 && m_task.isEmpty())
      Tick();
  });
}

void Tleechth::PostAbortXPAT() {
  post([this] {
    if (m_current.type == TWorkerTask::Type::Special && m_current.special.Kind == taskkind::Xpat &&
        m_tickState == 6) {
      // State 0 comes before the drop, so the tick that follows the abort finds an idle worker.
      // Clearing m_sessionOpen keeps lostAtOnce from counting this deliberate close as a failure.
      setTickState(0);
      m_sessionOpen = false;
      DropConnection();
      m_current = {};
    }
  });
}

// May come before the thread has set up its loop: run() then finds m_quitRequested and never
// enters it. Otherwise the quit is queued, because a direct call made before exec() would be lost.
void Tleechth::requestQuit() {
  std::lock_guard guard(m_windowMutex);
  m_quitRequested = true;
  m_pending.clear();
  if (m_window)
    QMetaObject::invokeMethod(
        m_window,
        [this] {
          if (m_loop)
            m_loop->quit();
        },
        Qt::QueuedConnection);
}

// Waits in an event loop and not in a blocking wait(), since the worker may itself be waiting for
// the main thread in sync() and could then never finish. Returns false when the time runs out
// first.
bool Tleechth::waitForEnd(int timeoutMs) {
  if (isFinished() || !isRunning())
    return wait(100), true;
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  connect(this, &QThread::finished, &loop, &QEventLoop::quit);
  connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  timeout.start(timeoutMs);
  // Checked after the connect: a thread that ended before it sends no more signal, and one that
  // ends from here on has its signal queued for the loop.
  if (!isFinished())
    loop.exec();
  return wait(isFinished() ? 1000 : 0);
}

QString Tleechth::taskType() const {
  std::lock_guard guard(m_taskTypeMutex);
  return m_taskType;
}

void Tleechth::setTaskType(const QString &type) {
  std::lock_guard guard(m_taskTypeMutex);
  m_taskType = type;
}

// Keeps the worker's own value and the shared copy in step; setting m_tickState directly would
// leave the copy stale.
void Tleechth::setTickState(int s) {
  m_tickState = s;
  m_tickStateShared.store(s);
}

void Tleechth::Log(bool detail, const QString &text, quint8 level) {
  logWithTag(workerLogTag(m_slotIndex + 1), detail, text, level);
}

// ---------------------------------------------------------------- thread body

void Tleechth::run() {
  m_bytesSinceSample = 0;
  Log(true, QStringLiteral("Hello"), 0);
  QObject window;
  QEventLoop loop;
  m_loop = &loop;
  m_client = new TSslNntpCli;
  m_timer = new QTimer;
  m_timer->setTimerType(Qt::PreciseTimer);
  m_timer->setInterval(std::max(1, m_settings.TickIntervalMs));
  QObject::connect(m_timer, &QTimer::timeout, &window, [this] {
    if (!m_shuttingDown)
      Tick();
  });

  m_client->OnRequestDone = [this](TNntpRequest rq, int err) { RequestDone(rq, err); };
  m_client->OnSessionClosed = [this](int err) {
    Log(true, QStringLiteral("Disconnected - code ") + QString::number(err), 1);
  };
  m_client->OnDNSLookupDone = [this](const QList<QHostAddress> &resolved, QHostAddress &chosen) {
    DnsLookupDone(resolved, chosen);
  };
  m_client->OnRcvdData = [this](qint64) { afterBlock(); };

  bool quitEarly = false;
  {
    std::lock_guard guard(m_windowMutex);
    m_window = &window;
    quitEarly = m_quitRequested;
    // Moved over under the lock that publishes m_window, so early posts keep their order and stay
    // ahead of later ones.
    for (auto &fn : m_pending)
      QMetaObject::invokeMethod(m_window, fn, Qt::QueuedConnection);
    m_pending.clear();
  }

  m_addresses.reset();
  ApplyConnectionSettings();
  m_tickCount = -1;
  UpdateRow(true, QStringLiteral("Idle"), QStringLiteral(" "), QStringLiteral("0"),
            QStringLiteral("-1"));
  QMetaObject::invokeMethod(
      &window,
      [this] {
        if (!m_shuttingDown)
          Tick();
      },
      Qt::QueuedConnection);
  m_timer->start();
  if (!quitEarly)
    loop.exec();

  // Leaving: give the task back, say QUIT, wait a bounded time for the close.
  m_shuttingDown = true;
  m_timer->stop();
  try {
    if (m_client->State() != TNntpState::nntpNotConnected) {
      GiveBackTask();
      m_settings.ConnectionTimeout = 3;
      if (m_client->State() == TNntpState::nntpReady) {
        setTickState(3);
        QuitOrDrop();
        m_tickCount = -1;
        Tick();
      } else {
        DropConnection();
      }
      QElapsedTimer waited;
      waited.start();
      while (m_client->State() != TNntpState::nntpNotConnected) {
        if (waited.elapsed() >= ShutdownWaitMs) {
          DropConnection();
          break;
        }
        // Keeps the socket's events moving, without which the client could not notice the close.
        // The elapsed time bounds the wait because the timer no longer ticks.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
      }
    } else {
      GiveBackTask();
    }
  } catch (const std::exception &e) {
    Log(true, QStringLiteral("Error while leaving: ") + QString::fromUtf8(e.what()), 2);
  }

  {
    std::lock_guard guard(m_windowMutex);
    // After this no other thread can queue to the window, which is destroyed when run() returns.
    m_window = nullptr;
    m_pending.clear();
  }
  delete m_timer;
  m_timer = nullptr;
  // Cut first, so that deleting a client cannot call back into a worker that is being taken down.
  m_client->OnRequestDone = nullptr;
  m_client->OnSessionClosed = nullptr;
  delete m_client;
  m_client = nullptr;
  m_loop = nullptr;
  m_body = QByteArray();
  // Frees objects handed to deleteLater, such as the client's old sockets, now that the loop no
  // longer runs.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Log(true, QStringLiteral("Bye"), 0);
}

// ---------------------------------------------------------------- tick

void Tleechth::postTick() {
  m_tickCount = -1;
  post([this] { Tick(); });
}

QString Tleechth::connectionText() const {
  return m_client->UserName.isEmpty() ? QStringLiteral("Connected")
                                      : QStringLiteral("Connected & Authenticated");
}

int Tleechth::effectiveRetryDelay() const {
  // Failures in a row back off, so a wrong password, a server that closes
  // every connection at once or one that greets with nonsense is not hammered
  // on every connection every few seconds.
  const int base = std::max(0, m_settings.ConnectionRetryDelay);
  if (m_connectFailures <= 1)
    return base;
  // With a base of 5, failures 1, 2, 3 and 4 wait 5, 10, 20 and 40 ticks. The shift stops at 6,
  // which gives 320 from the seventh failure on; a base of 60 would reach 3840 and is held to
  // 3600.
  const qint64 d = qint64(std::max(base, 1)) << std::min(m_connectFailures - 1, 6);
  return int(std::min<qint64>(d, 3600));
}

void Tleechth::sessionOpened() {
  m_sessionOpen = true;
  m_sessionProved = false;
  m_sessionStartMs = m_clock->monotonicMs();
}

void Tleechth::noteReply(int errCode) {
  const int status = m_client->StatusCode();
  // A reply counts as proof that the server works, even a refusal, where the error equals the
  // status. A lost connection brings another error code, so an old status left in the client
  // proves nothing.
  if (status != 0 && (errCode == 0 || errCode == status)) {
    m_sessionProved = true;
    m_connectFailures = 0;
  }
}

// Tells whether the last session closed soon after opening without one answered request. Clearing
// m_sessionOpen makes each session be judged once. With a delay of 5 and ticks of 1000 ms, soon
// means within 5000 ms.
bool Tleechth::lostAtOnce() {
  if (!m_sessionOpen)
    return false;
  m_sessionOpen = false;
  // A session that lasted longer than the reconnect delay cannot make
  // reconnects come faster than the delay would.
  const qint64 window =
      qint64(std::max(1, m_settings.ConnectionRetryDelay)) * std::max(1, m_settings.TickIntervalMs);
  return !m_sessionProved && m_clock->monotonicMs() - m_sessionStartMs <= window;
}

void Tleechth::connectionFailed() {
  ++m_connectFailures;
  m_sessionOpen = false;
  m_tickCount = 0;
  setTickState(1);
  UpdateRow(true, QStringLiteral("Could not connect (retry in ") +
                      QString::number(effectiveRetryDelay() + 1) + QStringLiteral(" sec)"));
}

void Tleechth::releaseIdleMemory() {
  // A busy connection keeps its buffers from one article to the next; an
  // idle one holds none.
  m_body = QByteArray();
  m_client->ReleaseIdleBuffers();
}

void Tleechth::idleRule() {
  // The count grows while the worker idles and starts again with each task. State 3 then waits for
  // the close and goes back to 0.
  if (!m_settings.ConnectedWhileIdle && m_tickCount >= 5) {
    m_tickCount = 0;
    setTickState(3);
    QuitOrDrop();
  }
}

void Tleechth::startConnect() {
  if (lostAtOnce()) {
    Log(true,
        QStringLiteral("Connection lost at once (") + m_server.Name +
            QStringLiteral("); retry in ") + QString::number(effectiveRetryDelay() + 1) +
            QStringLiteral(" sec"),
        1);
    connectionFailed();
    return;
  }
  // Cleared until sessionOpened sets it, so a failed attempt is not taken for a lost session.
  m_sessionOpen = false;
  Log(true, QStringLiteral("Connecting (") + m_server.Name + QLatin1Char(')'), 0);
  UpdateRow(true, QStringLiteral("Connecting..."), QStringLiteral(" "), speedText(),
            QStringLiteral("-1"));
  m_tickCount = 0;
  setTickState(1);
  ApplyConnectionSettings();
  try {
    m_client->Connect();
  } catch (const NntpException &) {
    DropConnection();
  }
}

// One step of the state machine. State 0 is idle, 1 connecting or waiting to retry, 2 disabled, 3
// closing; 4 and 8 are a segment, 5 the group list, 6 an XPAT search, 7 an XOVER. m_tickCount
// measures the timeouts in ticks, so code that enters a timed state or sees progress has to reset
// it.
void Tleechth::Tick() {
  ++m_tickCount;
  const TNntpState cs = m_client->State();
  // An idle worker that would ask for a task asks in the same call that reads
  // the Pause button: one wait for the main thread per article, not two.
  const bool wantTask = m_tickState == 0 && m_task.isEmpty() &&
                        (cs == TNntpState::nntpReady ||
                         (cs == TNntpState::nntpNotConnected && !m_settings.ConnectedWhileIdle));
  // Only an idle worker acts on the Pause button: one in the middle of a task
  // never waits for the main thread on its tick.
  if (m_tickState == 0) {
    m_paused = ReadPauseAndAskForTask(wantTask);
  }

  switch (m_tickState) {
  case 0:
    if (cs == TNntpState::nntpNotConnected) {
      // The byte count restarts when a sample was really taken; ticks that come too soon leave the
      // bytes to add up for the next one.
      if (SampleSpeed(m_bytesSinceSample))
        m_bytesSinceSample = 0;
      if (m_settings.ConnectedWhileIdle) {
        GiveBackTask();
        startConnect();
      } else if (m_paused) {
        GiveBackTask();
        UpdateRow(false, QStringLiteral("Idle"), QStringLiteral(" "), speedText(),
                  QStringLiteral("-1"));
        releaseIdleMemory();
      } else {
        if (m_task.isEmpty()) {
          UpdateRow(false, QStringLiteral("Idle"), QStringLiteral(" "), speedText(),
                    QStringLiteral("-1"));
          releaseIdleMemory();
        } else {
          GiveBackTask(); // no task is kept without a connection
          startConnect();
        }
      }
    } else if (cs == TNntpState::nntpReady) {
      if (SampleSpeed(m_bytesSinceSample))
        m_bytesSinceSample = 0;
      if (m_paused) {
        GiveBackTask();
        UpdateRow(false, connectionText(), QStringLiteral(" "), speedText(), QStringLiteral("-1"));
        releaseIdleMemory();
        idleRule();
      } else {
        if (m_task.isEmpty()) {
          UpdateRow(false, connectionText(), QStringLiteral(" "), speedText(),
                    QStringLiteral("-1"));
          releaseIdleMemory();
          idleRule();
        } else {
          m_taskBytes = 0;
          m_articleFileName.clear();
          m_nameLines = 0;
          m_nameFound = false;
          // The timeout of the new task counts from here and not from the idle time before it.
          m_tickCount = 0;
          startTask();
        }
      }
    }
    break;
  case 1:
    if (cs == TNntpState::nntpNotConnected) {
      const int delay = effectiveRetryDelay();
      // With a delay of 5 the ticks 1 to 6 show 5 down to 0; the sixth exceeds the delay and
      // returns to state 0, where the next tick may connect.
      UpdateRow(true, QStringLiteral("Could not connect (retry in ") +
                          QString::number(delay - m_tickCount + 1) + QStringLiteral(" sec)"));
      if (m_tickCount > delay)
        setTickState(0);
    } else if (m_tickCount > m_settings.ConnectionTimeout) {
      const QString text =
          m_client->LastResponse().isEmpty() ? QStringLiteral(" ") : m_client->LastResponse();
      Log(true, QStringLiteral("Could not connect (") + m_server.Name + QStringLiteral(") ") + text,
          1);
      UpdateRow(true, QStringLiteral("Could not connect"), text);
      ++m_connectFailures;
      // The attempt hung without an error. The state stays 1, so once the connection is dropped
      // the branch above counts down to the retry.
      m_tickCount = 0;
      DropConnection();
    }
    break;
  case 2:
    if (SampleSpeed(m_bytesSinceSample))
      m_bytesSinceSample = 0;
    if (cs != TNntpState::nntpNotConnected) {
      m_tickCount = 0;
      DropConnection();
    } else {
      UpdateRow(false, QStringLiteral("Idle"), QStringLiteral(" "), speedText(),
                QStringLiteral("-1"));
    }
    break;
  case 3:
    if (cs == TNntpState::nntpNotConnected) {
      if (m_disabled) {
        setTickState(2);
        Log(false, QStringLiteral("Thread disabled"), 1);
      } else {
        setTickState(0);
      }
    } else if (m_tickCount > m_settings.ConnectionTimeout) {
      m_tickCount = 0;
      DropConnection();
    }
    break;
  case 4:
  case 8:
    if (m_tickCount > m_settings.ConnectionTimeout) {
      Log(true,
          QStringLiteral("Retry ") + partOfCount() + QLatin1Char(' ') + m_current.download.Name, 1);
      // Posted before the drop, which clears m_current and with it the segment the result must
      // name.
      PostDownloadResult(TResultStatus::Retry);
      setTickState(0);
      DropConnection();
    }
    break;
  case 5:
    if (m_tickCount > m_settings.ConnectionTimeout) {
      Log(true, QStringLiteral("Retrying groups fetch"), 1);
      RequeueGetGroups();
      setTickState(0);
      DropConnection();
      m_groupLines.clear();
    }
    break;
  case 6:
    if (m_tickCount > m_settings.XPATConnectionTimeout) {
      Log(false, QStringLiteral("XPAT timed out!"), 2);
      setTickState(0);
      // A search that times out is ended for good, unlike the group list and XOVER, which are
      // queued again: its waiting overview jobs are dropped and the search is marked done.
      clearXoverJobs();
      MarkXPATDone();
      DropConnection();
    }
    break;
  case 7:
    if (m_tickCount > m_settings.ConnectionTimeout) {
      Log(false, QStringLiteral("XOVER timed out!"), 2);
      setTickState(0);
      RequeueXover();
      DropConnection();
    }
    break;
  default:
    break;
  }
}

bool Tleechth::ReadPauseAndAskForTask(bool wantTask) {
  bool paused = false;
  bool asked = false;
  QStringList task;
  WorkerHost::TaskSettings settings;
  // Runs on the main thread while the worker waits, so the locals can be taken by reference. The
  // worker's own members are filled afterwards, on its own thread.
  sync([&] {
    paused = m_host->ReadPauseButton();
    if (wantTask && !paused) {
      asked = true;
      settings = m_host->taskSettings();
      m_host->GTask(task, m_slotIndex);
    }
  });
  if (asked) {
    m_articleCacheSize = settings.ArticleCacheSize;
    m_skipFileIfExists = settings.SkipFileIfExists;
    m_task = std::move(task);
    // An empty list, the answer when there is no work, becomes Type::None.
    m_current = TWorkerTask::fromStrings(m_task);
  }
  return paused;
}

void Tleechth::noteResultQueued() {
  // Captures the host and not this, so the queued call does not depend on the worker still
  // existing. UpdateRow does the same.
  toMain([host = m_host] { host->ResultQueued(); });
}

// ---------------------------------------------------------------- requests done

void Tleechth::RequestDone(TNntpRequest rq, int errCode) {
  const QString &name = m_server.Name;
  switch (rq) {
  case TNntpRequest::nntpConnect:
    if (errCode == 0) {
      // A new session has no group selected, so the remembered one no longer holds.
      m_currentGroup.clear();
      // Saved for the log, because the login replies overwrite LastResponse.
      m_banner = m_client->LastResponse();
      if (!m_client->UserName.isEmpty()) {
        try {
          m_client->Authenticate();
        } catch (const NntpException &) {
          DropConnection();
        }
      } else {
        Log(true, QStringLiteral("Connected (") + name + QStringLiteral(") - ") + m_banner, 0);
        UpdateRow(true, QStringLiteral("Connected"));
        m_banner.clear();
        sessionOpened();
        setTickState(0);
        postTick();
      }
    } else {
      // Also a connection reported once more when it closed before its first
      // request: either way the reconnect waits.
      m_addresses.advance();
      QString reason = QStringLiteral("Error ") + QString::number(errCode);
      if (!m_client->ConnectErrorText().isEmpty())
        reason += QStringLiteral(" - ") + m_client->ConnectErrorText();
      Log(true, QStringLiteral("Could not connect (") + name + QStringLiteral(") - ") + reason, 1);
      UpdateRow(true, QStringLiteral("Could not connect"), reason);
      ++m_connectFailures;
      m_sessionOpen = false;
      // The session had already counted as open when it closed; state 1 makes it wait like any
      // failed connect and not reconnect at once.
      if (m_tickState == 0)
        setTickState(1);
      postTick();
    }
    break;
  case TNntpRequest::nntpAuthenticate:
    if (errCode == 0) {
      sessionOpened();
      Log(true,
          QStringLiteral("Connected & Authenticated (") + name + QStringLiteral(") - ") + m_banner,
          0);
      UpdateRow(true, QStringLiteral("Connected & Authenticated"));
      m_banner.clear();
      setTickState(0);
      postTick();
    } else {
      // The state is not set to 0 here, so a refused login also waits out the growing retry delay.
      ++m_connectFailures;
      const QString response = m_client->LastResponse();
      Log(true, QStringLiteral("Could not connect (") + name + QStringLiteral(") - ") + response,
          1);
      UpdateRow(true, QStringLiteral("Could not connect"), response);
      if (m_client->State() == TNntpState::nntpReady) {
        QuitOrDrop();
      } else {
        DropConnection();
      }
      // A 502 whose text names the download volume means the account is used up, which the user is
      // told. The text is lowered first, so its case does not matter.
      if (errCode == 502 && response.toLower().contains(QLatin1String("downloadvolumen")))
        sync([&] { m_host->RaiseNoVolumeNotice(); });
    }
    break;
  case TNntpRequest::nntpQuit:
    m_sessionProved = true; // our own choice to end it
    if (errCode == 0) {
      Log(true, QStringLiteral("Quit - ") + m_client->LastResponse(), 0);
      UpdateRow(true, QStringLiteral("Idle"));
      if (m_client->SslEnable())
        DropConnection();
      else
        postTick();
    } else {
      DropConnection();
    }
    break;
  case TNntpRequest::nntpAbort:
    Log(true, QStringLiteral("Aborted"), 0);
    UpdateRow(true, QStringLiteral("Idle"), QStringLiteral(" "));
    m_tickCount = -1;
    if (m_tickState == 3)
      setTickState(0);
    // Comes after the step from 3 to 0 and wins over it: a disabled worker must not become idle
    // and reconnect.
    if (m_disabled) {
      setTickState(2);
      Log(false, QStringLiteral("Thread disabled"), 1);
    }
    post([this] { Tick(); });
    break;
  case TNntpRequest::nntpGroup:
    noteReply(errCode);
    groupDone(errCode);
    break;
  case TNntpRequest::nntpList:
    noteReply(errCode);
    listDone(errCode);
    break;
  case TNntpRequest::nntpArticleByID:
  case TNntpRequest::nntpBodyByID:
    noteReply(errCode);
    post([this, errCode] { articleEnd(false, errCode); });
    break;
  case TNntpRequest::nntpHeadByID:
    noteReply(errCode);
    post([this, errCode] { articleEnd(true, errCode); });
    break;
  case TNntpRequest::nntpXOver:
    noteReply(errCode);
    post([this, errCode] { xoverEnd(errCode); });
    break;
  case TNntpRequest::nntpXPAT:
    noteReply(errCode);
    post([this, errCode] { xpatEnd(errCode); });
    break;
  default:
    break;
  }
}

void Tleechth::ApplyConnectionSettings() {
  m_client->setSocks(m_settings.Socks.Enabled ? m_settings.Socks : TSocksSettings{});
  m_client->setSslEnable(m_server.UseSSL);
  m_client->setCaFile(m_settings.CaFile);
  m_client->Host = m_server.Host;
  m_client->Port = m_server.Port;
  if (m_server.LoginRequired) {
    // A login domain is appended to the name, user and domain giving user@domain. An empty
    // UserName is what makes RequestDone skip the login, so it is cleared when none is required.
    m_client->UserName =
        m_settings.ProviderLoginDomain.isEmpty()
            ? m_server.UserName
            : m_server.UserName + QLatin1Char('@') + m_settings.ProviderLoginDomain;
    m_client->PassWord = m_server.Password;
  } else {
    m_client->UserName.clear();
    m_client->PassWord.clear();
  }
}

void Tleechth::DnsLookupDone(const QList<QHostAddress> &resolved, QHostAddress &chosen) {
  const QHostAddress a = m_addresses.choose(resolved);
  // A null address means no choice was made and keeps the client's default.
  if (!a.isNull())
    chosen = a;
}

void Tleechth::SetDisabled(bool disable) {
  m_disabled = disable;
  m_tickCount = 0;
  m_sessionOpen = false; // ended by the user, not by the server
  if (disable) {
    if (m_client->State() != TNntpState::nntpNotConnected) {
      setTickState(3);
      if (m_client->State() == TNntpState::nntpReady) {
        QuitOrDrop();
      } else {
        // Has to come before the drop, which would forget the task without anyone getting it back.
        GiveBackTask();
        DropConnection();
      }
    } else {
      setTickState(2);
      Log(false, QStringLiteral("Thread disabled"), 1);
    }
  } else {
    setTickState(0);
    Log(false, QStringLiteral("Thread enabled"), 1);
  }
  // The number of active workers has changed, so the host divides the speed limit anew.
  sync([&] { m_host->ReshareSpeedLimit(); });
  post([this] { Tick(); });
}

// Sends QUIT; a connection that cannot even take that is dropped at once.
void Tleechth::QuitOrDrop() {
  try {
    m_client->Quit();
  } catch (const NntpException &) {
    DropConnection();
  }
}

// Closes at once and forgets the task without returning it. Callers that still hold one must post
// its result or requeue it first.
void Tleechth::DropConnection() {
  m_client->Abort();
  setTaskType(taskkind::None);
  m_task.clear();
  m_current = {};
}

// Returns the current task by the way that fits its type and clears it, so a second call finds
// Type::None and returns nothing twice.
void Tleechth::GiveBackTask() {
  switch (m_current.type) {
  case TWorkerTask::Type::Download:
    PostDownloadResult(TResultStatus::GiveBack);
    break;
  case TWorkerTask::Type::Xover:
    RequeueXover();
    break;
  case TWorkerTask::Type::Special:
    if (m_current.special.Kind == taskkind::Xpat)
      RequeueXPAT();
    else
      RequeueGetGroups();
    break;
  case TWorkerTask::Type::None:
    break;
  }
  m_task.clear();
  m_current = {};
}

// ---------------------------------------------------------------- row and speed

bool Tleechth::SampleSpeed(qint64 bytes) {
  const qint64 now = m_clock->monotonicMs();
  // Before the first sample the last one lies far back, as at creation.
  const qint64 elapsed = m_lastSampleMs < 0 ? now + 86'400'000 : now - m_lastSampleMs;
  if (elapsed <= 1000)
    return false;
  // Kilobytes per second: 512000 bytes in 2000 ms are 500 KB in 2 s, so 250.0.
  const double sample = roundTenth(double(bytes) / 1024.0 / (double(elapsed) / 1000.0));
  m_lastSampleMs = now;
  // The samples form a ring of eight in which the newest replaces the oldest; the text shows their
  // mean, which smooths single jumps.
  if (m_sampleIndex > 7)
    m_sampleIndex = 0;
  m_speedSamples[size_t(m_sampleIndex++)] = sample;
  double sum = 0;
  for (double s : m_speedSamples)
    sum += s;
  m_meanSpeed = roundTenth(sum / 8.0);
  return true;
}

QString Tleechth::speedText() const {
  return QString::number(m_meanSpeed, 'f', 1);
}

// An argument left out keeps the row's last value. Changes are stored even when the row is not
// sent, so the next one sent carries them; unless forced, rows go out more than 200 ms apart to
// spare the main thread.
void Tleechth::UpdateRow(bool force, std::optional<QString> status, std::optional<QString> name,
                         std::optional<QString> speed, std::optional<QString> percent) {
  const qint64 now = m_clock->monotonicMs();
  if (status)
    m_row.Status = *status;
  if (name)
    m_row.Name = *name;
  if (speed)
    m_row.Speed = *speed;
  if (percent)
    m_row.Percent = *percent;
  if (force || m_lastRowUpdateMs < 0 || now - m_lastRowUpdateMs > 200) {
    m_row.Ssl = m_server.UseSSL;
    // Queued, not waited for: the row shows the worker's state in order, and
    // the transfer never stalls on a busy main thread.
    toMain([host = m_host, slot = m_slotIndex, row = m_row] { host->RefreshRow(slot, row); });
    m_lastRowUpdateMs = now;
  }
}
