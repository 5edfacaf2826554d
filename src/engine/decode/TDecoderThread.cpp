#include "engine/decode/TDecoderThread.h"

#include "engine/decode/ArticleCache.h"
#include "engine/decode/ArticleDecoder.h"
#include "engine/decode/DecodeClaims.h"
#include "engine/decode/Md5Pipeline.h"
#include "foundation/Log.h"
#include "foundation/ThreadPriority.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStorageInfo>

#include <chrono>

namespace {

qint64 storageFreeSpace(const QString &path) {
  const QStorageInfo info(path);
  if (!info.isValid())
    return -1;
  return info.bytesAvailable();
}

} // namespace

TDecoderThread::TDecoderThread(TDecoderHost &Host, JobQueue<TDecoderJob> &Jobs,
                               TArticleCache &Cache)
    : m_host(Host), m_jobs(Jobs), m_cache(Cache), m_freeSpace(&storageFreeSpace) {}

TDecoderThread::~TDecoderThread() {
  stop(-1);
}

void TDecoderThread::start(int Priority) {
  m_done = false;
  {
    std::lock_guard guard(m_waitLock);
    m_terminate = false;
    m_stopping = false;
  }
  QThread::start(ThreadPriorityFor(Priority));
}

void TDecoderThread::Resume() {
  std::lock_guard guard(m_waitLock);
  m_wake = true;
  m_wait.notify_all();
}

void TDecoderThread::requestStop() {
  {
    std::lock_guard guard(m_waitLock);
    m_terminate = true;
    m_stopping = true;
    m_wait.notify_all();
  }
  m_jobs.wake();
  if (m_claims)
    m_claims->wake();
}

bool TDecoderThread::stop(int TimeoutMs) {
  requestStop();
  QObject *context = m_host.mainContext();
  // The thread may wait in a synchronised call to this very thread: keep
  // serving those while waiting.
  const bool serve = context && context->thread() == QThread::currentThread();
  QDeadlineTimer deadline =
      TimeoutMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(TimeoutMs);
  for (;;) {
    if (wait(serve ? QDeadlineTimer(10) : deadline))
      return true;
    if (deadline.hasExpired())
      return false;
    if (serve)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

void TDecoderThread::clearWake() {
  std::lock_guard guard(m_waitLock);
  m_wake = false;
}

bool TDecoderThread::terminating() const {
  std::lock_guard guard(m_waitLock);
  return m_terminate;
}

bool TDecoderThread::waitFor(int Ms, bool WakeEnds) {
  std::unique_lock lock(m_waitLock);
  const auto ready = [&] { return m_terminate || (WakeEnds && m_wake); };
  bool woken = true;
  if (Ms < 0)
    m_wait.wait(lock, ready);
  else
    woken = m_wait.wait_for(lock, std::chrono::milliseconds(Ms), ready);
  if (WakeEnds)
    m_wake = false;
  return woken;
}

void TDecoderThread::Log(const QString &Text, quint8 Level) {
  logWithTag(LogTagDecoder, false, Text, Level);
}

void TDecoderThread::run() {
  TArticleDecoder decoder;      // owns the decode buffer (DecodeBufferSize)
  TMd5Pipeline md5(m_md5Lanes); // the file's MD5 beside the decoding
  while (!terminating()) {
    if (m_jobs.isEmpty()) {
      sync([this] { m_host.SetIdle(); });
      // A job pushed or the stop ends the wait; the time-out only bounds a
      // wait that nothing ends.
      while (!m_jobs.waitForJobs(std::chrono::milliseconds(m_timings.IdleLookMs), &m_stopping) &&
             !terminating()) {
      }
      // A Resume() that came while idle is spent: it must not end a later
      // hold for space.
      clearWake();
      continue;
    }
    do {
      sync([this] { m_settings = m_host.CopySettings(); });
      // Working before the take: the pool is never seen idle with a job
      // out of the queue and not yet begun.
      m_working = true;
      const std::optional<TDecoderJob> job = m_jobs.takeFirst();
      if (job) {
        const TDecodeClaim claim(m_claims, job->FileId, m_stopping);
        if (claim.held())
          DecodeJob(*job, decoder, md5);
        else // stopped while another thread had the file: it stays queued
          m_jobs.withLock([&](std::deque<TDecoderJob> &jobs) { jobs.push_front(*job); });
      }
      m_working = false;
      if (!job)
        break;
    } while (!m_jobs.isEmpty() && !terminating());
  }
  m_done = true;
}
