#pragma once

#include "engine/decode/ArticleEncoding.h"
#include "engine/decode/DecoderHost.h"
#include "engine/decode/TDecoderJob.h"
#include "foundation/JobQueue.h"

#include <QHash>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

class TArticleCache;
struct TAssemblyRecord;
class TAssemblyFollows;
class TArticleDecoder;
class TDecodeClaims;
class TFileDecodeState;
class TFileSink;
class TMd5Lanes;
class TMd5Pipeline;
struct TDecodeParams;

// Waits and retry counts of the decoder thread; tests shorten them.
struct TDecoderTimings {
  int IdleLookMs = 2000;   // the second look at an empty job queue
  int RetryDelayMs = 5000; // between attempts at an unreadable part, and after a put-back
  int ReadAttempts = 50;   // attempts at reading a stored part
  int PutBackLimit = 50;   // put-backs of one file before its unreadable part counts as missing
  int ProgressEveryMs = 300;
  // After a write refused for lack of room and the hold that follows, the
  // wait before the file is tried again: doubled with each refusal of the
  // same file, up to SpaceRetryMaxMs (a file-size limit or a quota leaves
  // free space that the hold cannot see).
  int SpaceRetryMs = 5000;
  int SpaceRetryMaxMs = 60000;
  // A job that follows a download gives the file up once its download has
  // not gone on for this long (a paused or deleted file), so that its
  // thread is free again; its work file and the record of the parts in it
  // stay, and the file's next job goes on from there.
  int FollowIdleMs = 3000;
  // Its look for a part that a worker wrote to a part file, which wakes
  // nothing.
  int FollowLookMs = 20;
};

// The decoder thread: takes the jobs of its queue one at a time and turns
// each file's parts (from the article cache or the part files) into the file
// in its destination folder, then reports it to the main window.
//
// Start-up and shut-down (main thread):
//   TDecoderThread decoder(host, DecoderJobs, cache); // host: the main window's side
//   decoder.start();                // priority from DecodeThreadPriority
//   ... a job pushed to DecoderJobs wakes it when it waits for work;
//   ... decoder.Resume() ends a hold for space ...
//   decoder.stop(10'000);           // bounded: false when it did not end in time
// isDone() is false from start() on and true when the loop has ended.
class TDecoderThread : public QThread {
public:
  TDecoderThread(TDecoderHost &Host, JobQueue<TDecoderJob> &Jobs, TArticleCache &Cache);
  ~TDecoderThread() override;

  // Free bytes for the user where Path lies; -1 when unknown (then the
  // thread does not hold). Defaults to QStorageInfo.
  using TFreeSpace = std::function<qint64(const QString &Path)>;
  void setFreeSpace(TFreeSpace FreeSpace) { m_freeSpace = std::move(FreeSpace); }
  const TFreeSpace &freeSpace() const { return m_freeSpace; }
  void setTimings(const TDecoderTimings &Timings) { m_timings = Timings; }
  // The helper that digests the files' MD5 beside those of the pool's other
  // threads (set before start; it must outlive the thread's loop). Without
  // one the thread digests on a helper of its own.
  void setMd5Lanes(TMd5Lanes *Lanes) { m_md5Lanes = Lanes; }
  // One of a pool of threads on the same job queue (set before start):
  // Slot names its work file, Claims keeps two threads off one file.
  void joinPool(int Slot, TDecodeClaims *Claims) {
    m_slot = Slot;
    m_claims = Claims;
  }
  // The files whose assembly follows their download (set before start);
  // without it a job that follows one waits for nothing and is decoded as
  // it stands.
  void setFollows(TAssemblyFollows *Follows) { m_follows = Follows; }

  // Starts the loop; Priority is TOptions.DecodeThreadPriority (0 idle to 6
  // time-critical, 3 normal).
  void start(int Priority = 3);
  // Wakes the thread when it waits for work or for space.
  void Resume();
  // Asks the loop to end after the current part and wakes it.
  void requestStop();
  // requestStop, then waits up to TimeoutMs (-1: no limit) for the loop to
  // end; on the main thread it keeps serving the thread's synchronised calls
  // meanwhile. False when the thread still runs.
  bool stop(int TimeoutMs);
  // The loop has ended (the shut-down's DecoderThreadDone).
  bool isDone() const { return m_done; }
  // A job is taken and not yet finished.
  bool isWorking() const { return m_working; }

protected:
  void run() override;

private:
  enum class TAttempt { Done, PutBack, Stopped, GivenUp };
  enum class TFirst { Found, None, PutBack, Stopped, GivenUp };
  // Where a part stands for a job that follows its file's download.
  enum class TArrival { Here, Missing, Stopped, GivenUp };
  // How a job takes up the record an earlier job of its file left: none,
  // its work file goes on, the file was finished from it, or its parts are
  // lost with the work file.
  enum class TTakeUp { Fresh, Resumed, Finished, Lost };
  struct TPart;
  struct TJobRun;
  struct TFailure;
  class TPendingRecord;

  void DecodeJob(TDecoderJob Job, TArticleDecoder &Decoder, TMd5Pipeline &Md5);
  TAttempt decodeParts(TJobRun &Run, TArticleDecoder &Decoder, TMd5Pipeline &Md5);
  // The parts into the work file, from the first not recorded.
  TAttempt assemble(TJobRun &Run, TArticleDecoder &Decoder, TMd5Pipeline &Md5);
  TTakeUp takeUpRecord(TJobRun &Run);
  void takeFinished(TJobRun &Run, const TAssemblyRecord &Record, const QString &Finished);
  TFirst findFirstPart(TJobRun &Run);
  void prepareDestination(TJobRun &Run);
  void addUpSizes(TJobRun &Run);
  bool waitForSpace(TJobRun &Run);
  // After a failed assembly: tells the main window; for lack of room holds
  // and waits out the back-off. True when the job is to be tried again.
  bool afterFailure(const TJobRun &Run, const TFailure &Failure, int SpaceFailures);
  TPart fetchPart(TJobRun &Run, int N);
  bool partStored(const TJobRun &Run, int N) const;
  // A followed file's size bound from its largest part measured so far.
  void boundFollowedSize(TJobRun &Run);
  // Waits for part N of a followed file: Here once stored, Missing when the
  // file is sealed without it.
  // IdleWork: done while it waits, instead of the wait while it finds some.
  TArrival awaitPart(TJobRun &Run, int N, const std::function<bool()> &IdleWork = {});
  // Waits until every part of a followed file is settled.
  TArrival awaitSeal(TJobRun &Run, const std::function<bool()> &IdleWork = {});
  // Waits until Ready (Here), the seal (Missing), the stop or the idle time.
  TArrival awaitFollowed(TJobRun &Run, const std::function<bool()> &Ready,
                         const std::function<bool()> &IdleWork = {});
  // A followed file that is not finished: its parts whose bodies left the
  // memory without a part file are fetched again.
  void giveUpFollow(TJobRun &Run);
  void cleanUpParts(TJobRun &Run);
  void report(TJobRun &Run);
  void putBack(const TJobRun &Run, int Part);
  QString partFile(const TJobRun &Run, int N) const;

  void Log(const QString &Text, quint8 Level);
  // Runs F on the main context's thread and waits for it.
  template <typename F> void sync(F &&Fn);
  // Waits up to Ms (-1: for ever) or until told to stop; with WakeEnds, a
  // Resume ends it too. True when woken or stopped, false on time-out.
  bool waitFor(int Ms, bool WakeEnds);
  bool terminating() const;
  void clearWake();

  TDecoderHost &m_host;
  JobQueue<TDecoderJob> &m_jobs;
  TArticleCache &m_cache;
  TFreeSpace m_freeSpace;
  TMd5Lanes *m_md5Lanes = nullptr;
  int m_slot = 0;
  TDecodeClaims *m_claims = nullptr;
  TAssemblyFollows *m_follows = nullptr;
  TDecoderTimings m_timings;
  TDecoderSettings m_settings;
  QHash<QString, int> m_putBacks; // file id -> put-backs so far

  mutable std::mutex m_waitLock;
  std::condition_variable m_wait;
  bool m_wake = false;
  bool m_terminate = false;
  std::atomic<bool> m_stopping = false; // m_terminate, for the waits on the queue
  std::atomic<bool> m_done = false;
  std::atomic<bool> m_working = false;
};

template <typename F> void TDecoderThread::sync(F &&Fn) {
  QObject *context = m_host.mainContext();
  if (!context || context->thread() == QThread::currentThread()) {
    Fn();
    return;
  }
  QMetaObject::invokeMethod(context, std::forward<F>(Fn), Qt::BlockingQueuedConnection);
}
