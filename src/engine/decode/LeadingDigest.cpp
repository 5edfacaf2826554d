#include "engine/decode/LeadingDigest.h"

#include "engine/decode/ArticleCache.h"
#include "engine/decode/ArticleCacheListener.h"
#include "engine/decode/ArticleDecoder.h"

#include <QSet>

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>
#include <unordered_map>

namespace {

// Below the downloads and the decoder, but never starved as SCHED_IDLE
// would be on a busy machine.
constexpr int HasherNice = 10;

qint64 threadCpuNs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// Feeds the decoded bytes of one part to the run's MD5, provided they start
// exactly at the run's end; a part placed anywhere else is refused before a
// byte of it is digested.
class TLeadingSink : public TDecodeSink {
public:
  TLeadingSink(TMd5Context &md5, qint64 end) : m_md5(md5), m_end(end) {}
  bool writeAt(qint64 Offset, const char *Data, qint64 Len) override {
    if (Offset != m_end)
      return false;
    m_md5.update(Data, size_t(Len));
    m_end += Len;
    return true;
  }
  qint64 end() const { return m_end; }

private:
  TMd5Context &m_md5;
  qint64 m_end;
};

} // namespace

class TLeadingDigest::TCore : public TArticleCacheListener {
public:
  struct TFile {
    std::unique_ptr<TLeadingRun> Run = std::make_unique<TLeadingRun>();
    int Next = 1;         // the part the run waits for
    bool Ended = false;   // the run cannot go on
    bool Queued = false;  // in m_ready
    bool Poked = false;   // its next part came while it was being hashed
    bool Dropped = false; // discarded while being hashed
    bool Wanted = false;  // the decoder waits to take it over
  };

  void ArticleCached(const QString &FileId, int PartNumber) override {
    std::lock_guard guard(m_lock);
    if (m_quit)
      return;
    auto it = m_files.find(FileId);
    if (it == m_files.end()) {
      if (PartNumber != 1 || m_taken.contains(FileId))
        return;
      it = m_files.emplace(FileId, std::make_unique<TFile>()).first;
    }
    TFile &f = *it->second;
    if (f.Ended || f.Wanted || PartNumber != f.Next)
      return;
    if (m_busy == FileId)
      f.Poked = true;
    else
      enqueue(FileId, f);
  }

  void ArticlesDiscarded(const QString &FileId) override {
    std::lock_guard guard(m_lock);
    m_taken.remove(FileId);
    drop(FileId);
  }

  void CacheFlushed() override {
    std::lock_guard guard(m_lock);
    dropAll();
  }

  std::unique_ptr<TLeadingRun> takeOver(const QString &FileId) {
    std::unique_lock lock(m_lock);
    // The hasher would otherwise go straight on with the file's next part.
    if (const auto it = m_files.find(FileId); it != m_files.end())
      it->second->Wanted = true;
    m_changed.wait(lock, [&] { return m_busy != FileId; });
    if (m_quit)
      return nullptr;
    m_taken.insert(FileId);
    const auto it = m_files.find(FileId);
    if (it == m_files.end())
      return nullptr;
    std::unique_ptr<TLeadingRun> run = std::move(it->second->Run);
    m_files.erase(it);
    m_changed.notify_all();
    if (run->Parts.empty())
      return nullptr;
    return run;
  }

  std::optional<TLeadingPart> hashedPart(const QString &FileId, int N,
                                         TArticleEncoding Encoding) const {
    std::lock_guard guard(m_lock);
    const auto it = m_files.find(FileId);
    if (it == m_files.end() || N < 1)
      return std::nullopt;
    const TLeadingRun &run = *it->second->Run;
    if (run.Encoding != Encoding || size_t(N) > run.Parts.size())
      return std::nullopt;
    return run.Parts[size_t(N) - 1];
  }

  void quit() {
    std::lock_guard guard(m_lock);
    m_quit = true;
    dropAll();
    m_taken.clear();
    m_changed.notify_all();
  }

  bool waitIdle(int TimeoutMs) {
    std::unique_lock lock(m_lock);
    return m_changed.wait_for(lock, std::chrono::milliseconds(TimeoutMs),
                              [&] { return m_quit || (m_ready.empty() && m_busy.isEmpty()); });
  }

  int fileCount() const {
    std::lock_guard guard(m_lock);
    return int(m_files.size());
  }

  double cpuSeconds() const { return double(m_cpuNs.load()) / 1e9; }
  qint64 hashedBytes() const { return m_hashedBytes.load(); }

  void run(TArticleCache &Cache) {
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), HasherNice);
    TArticleDecoder decoder; // the reusable decode buffer
    std::unique_lock lock(m_lock);
    for (;;) {
      m_changed.wait(lock, [&] { return m_quit || !m_ready.empty(); });
      if (m_quit)
        return;
      const QString id = m_ready.front();
      m_ready.pop_front();
      const auto it = m_files.find(id);
      TFile *f = it == m_files.end() ? nullptr : it->second.get();
      if (f) {
        f->Queued = false;
        f->Poked = false;
      }
      if (!f || f->Ended || f->Wanted) {
        m_changed.notify_all(); // maybe idle now
        continue;
      }
      // While m_busy names the file, this thread alone feeds its MD5; the
      // numbers and flags change under the lock, where HashedPart reads them.
      m_busy = id;
      const int next = f->Next;
      TLeadingRun &run = *f->Run;
      TArticleEncoding encoding = run.Encoding;
      const qint64 end = run.Bytes;
      lock.unlock();
      THashed hashed = THashed::NotCached;
      TLeadingPart part;
      if (std::optional<QByteArray> body = Cache.PeekCachedArticle(id, next))
        hashed = hashPart(decoder, run.Md5, encoding, next, end, *body, part);
      m_cpuNs = threadCpuNs();
      lock.lock();
      m_busy.clear();
      if (hashed == THashed::Added) {
        run.Encoding = encoding;
        run.Parts.push_back(part);
        run.Bytes += part.Length;
        m_hashedBytes += part.Length;
        ++f->Next;
      } else if (hashed == THashed::RunEnds) {
        f->Ended = true;
      } else if (hashed == THashed::Spoilt) {
        f->Ended = true;
        run.Parts.clear();
      }
      if (f->Dropped)
        m_files.erase(id);
      else if (!f->Ended && !f->Wanted && (hashed == THashed::Added || f->Poked))
        enqueue(id, *f); // one part at a time, in turn with the other files
      m_changed.notify_all();
    }
  }

private:
  enum class THashed { Added, NotCached, RunEnds, Spoilt };

  // Decodes part N (the first one also gives the encoding), digests it when
  // it starts at End, the run's end, and tells its numbers. Runs without the
  // lock.
  static THashed hashPart(TArticleDecoder &decoder, TMd5Context &md5, TArticleEncoding &encoding,
                          int n, qint64 end, const QByteArray &body, TLeadingPart &part) {
    if (n == 1) {
      encoding = DetectEncodingInBuffer(body).Encoding;
      if (encoding == TArticleEncoding::Unknown)
        return THashed::RunEnds;
    }
    TLeadingSink sink(md5, end);
    TFileDecodeState state;
    state.Written = end;
    TDecodeParams params;
    // A yEnc part goes where its begin= says, so one that does not start at
    // the run's end is refused (with or without the setting, the assembly
    // then places it elsewhere or the run could not tell).
    params.CorrectPartOffset = true;
    params.FileSizeLimit = MaxYencFileSize;
    params.SleepMs = 0;
    params.UpdateMD5 = false;
    const TDecodeResult r = decoder.Decode(encoding, body, sink, state, params);
    if (r.WriteFailed || r.Length <= 0 || r.Offset != end)
      // Bytes digested for a part that is not recorded: the digest no
      // longer matches the parts, so none of it may be used.
      return sink.end() == end ? THashed::RunEnds : THashed::Spoilt;
    part = {r.Length, r.PartCRC};
    return THashed::Added;
  }

  void enqueue(const QString &id, TFile &f) {
    if (f.Queued)
      return;
    f.Queued = true;
    m_ready.push_back(id);
    m_changed.notify_all();
  }

  void drop(const QString &id) {
    const auto it = m_files.find(id);
    if (it == m_files.end())
      return;
    if (m_busy == id)
      it->second->Dropped = true;
    else
      m_files.erase(it);
  }

  void dropAll() {
    for (auto it = m_files.begin(); it != m_files.end();) {
      if (m_busy == it->first) {
        it->second->Dropped = true;
        ++it;
      } else {
        it = m_files.erase(it);
      }
    }
    m_taken.clear();
    m_changed.notify_all();
  }

  mutable std::mutex m_lock;
  std::condition_variable m_changed;
  std::unordered_map<QString, std::unique_ptr<TFile>> m_files;
  std::deque<QString> m_ready; // files whose next part may be cached
  QSet<QString> m_taken;       // taken over by the decoder: left alone
  QString m_busy;              // the file being hashed outside the lock
  bool m_quit = false;
  std::atomic<qint64> m_cpuNs{0};
  std::atomic<qint64> m_hashedBytes{0};
};

TLeadingDigest::TLeadingDigest(TArticleCache &Cache)
    : m_cache(Cache), m_core(std::make_shared<TCore>()) {}

TLeadingDigest::~TLeadingDigest() {
  stop();
}

void TLeadingDigest::start() {
  if (m_thread)
    return;
  m_cache.setListener(m_core);
  m_thread.reset(QThread::create([core = m_core, &cache = m_cache] { core->run(cache); }));
  m_thread->start();
}

void TLeadingDigest::stop() {
  if (!m_thread)
    return;
  m_cache.setListener(nullptr);
  m_core->quit();
  m_thread->wait();
}

std::unique_ptr<TLeadingRun> TLeadingDigest::TakeOver(const QString &FileId) {
  return m_core->takeOver(FileId);
}

bool TLeadingDigest::waitIdle(int TimeoutMs) {
  return m_core->waitIdle(TimeoutMs);
}

int TLeadingDigest::fileCount() const {
  return m_core->fileCount();
}

double TLeadingDigest::cpuSeconds() const {
  return m_core->cpuSeconds();
}

std::optional<TLeadingPart> TLeadingDigest::HashedPart(const QString &FileId, int N,
                                                       TArticleEncoding Encoding) const {
  return m_core->hashedPart(FileId, N, Encoding);
}

qint64 TLeadingDigest::hashedBytes() const {
  return m_core->hashedBytes();
}
