#include "engine/archive/RarStoredReader.h"

#include "engine/decode/DecoderCrc.h"
#include "foundation/Crc32.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// How often the calling thread reports progress and looks for a stop.
constexpr auto kProgressInterval = std::chrono::milliseconds(25);
// How far ahead of the chunk being taken the kernel is asked to read.
constexpr qint64 kAheadChunks = 16;

QString systemError() {
  return QString::fromLocal8Bit(strerror(errno));
}

unsigned workerCount(qint64 chunks) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const unsigned workers = std::min(cores, RarStoredReader::kMaxWorkers);
  return unsigned(std::min<qint64>(workers, chunks));
}

// One volume's part of the entry, opened when a worker first needs it and
// closed once all of it has been read and no one uses it.
struct Source {
  QString path;
  qint64 offset = 0; // in the volume
  qint64 length = 0;
  qint64 start = 0; // in the entry
  // Guarded by ChunkCopy::m_openLock:
  int fd = -1;
  int users = 0;
  qint64 unread = 0;
};

struct FreeDeleter {
  void operator()(char *p) const { std::free(p); }
};

class ChunkCopy {
public:
  ChunkCopy(const QList<RarStoredReader::Span> &spans, int out, qint64 total)
      : m_sources(size_t(spans.size())), m_out(out), m_total(total),
        m_chunks((total + RarStoredReader::kChunk - 1) / RarStoredReader::kChunk),
        m_crcs(size_t(m_chunks)) {
    qint64 start = 0;
    for (int i = 0; i < spans.size(); ++i) {
      Source &s = m_sources[size_t(i)];
      s.path = spans[i].path;
      s.offset = spans[i].offset;
      s.length = spans[i].length;
      s.start = start;
      s.unread = s.length;
      start += s.length;
    }
  }
  ~ChunkCopy() {
    for (Source &s : m_sources) {
      if (s.fd >= 0) {
        ::close(s.fd);
      }
    }
  }
  ChunkCopy(const ChunkCopy &) = delete;
  ChunkCopy &operator=(const ChunkCopy &) = delete;

  qint64 chunks() const { return m_chunks; }
  qint64 done() const { return m_done; }

  // Takes chunks until none is left or the copy stops.
  void work() {
    std::unique_ptr<char, FreeDeleter> buffer(
        static_cast<char *>(std::aligned_alloc(4096, size_t(RarStoredReader::kChunk))));
    if (!buffer) {
      fail(QStringLiteral("out of memory"));
      return;
    }
    while (!m_stop) {
      const qint64 k = m_next++;
      if (k >= m_chunks) {
        break;
      }
      const qint64 at = k * RarStoredReader::kChunk;
      const qint64 len = std::min(RarStoredReader::kChunk, m_total - at);
      // Keep the disk a few chunks ahead of the workers, beyond what the
      // kernel reads ahead on its own, also across volume ends.
      if (k == 0) {
        advise(RarStoredReader::kChunk, (kAheadChunks - 1) * RarStoredReader::kChunk);
      }
      advise((k + kAheadChunks) * RarStoredReader::kChunk, RarStoredReader::kChunk);
      if (!readChunk(at, len, buffer.get())) {
        break;
      }
      m_crcs[size_t(k)] = UpdateCRC32(0, buffer.get(), len);
      if (!writeChunk(at, len, buffer.get())) {
        break;
      }
      m_done += len;
    }
  }

  // Stops every worker after its chunk; the first reason given is kept.
  void fail(const QString &why, RarStoredReader::Failure kind = RarStoredReader::Failure::Source) {
    {
      std::lock_guard lock(m_errorLock);
      if (m_error.isEmpty()) {
        m_error = why;
        m_failure = kind;
      }
    }
    m_stop = true;
  }
  QString error(RarStoredReader::Failure &kind) {
    std::lock_guard lock(m_errorLock);
    kind = m_failure;
    return m_error;
  }

  // The entry's CRC-32 from the chunks' CRCs; valid once every chunk is done.
  quint32 crc() const {
    quint32 crc = 0;
    for (qint64 k = 0; k < m_chunks; ++k) {
      const qint64 len = std::min(RarStoredReader::kChunk, m_total - k * RarStoredReader::kChunk);
      crc = DecoderCombineCRC32(crc, m_crcs[size_t(k)], len);
    }
    return crc;
  }

private:
  // The source's descriptor, opened on first use, for one read or advice;
  // -1 on error (reported when report is set) or when all of it is read.
  int acquire(Source &s, bool report) {
    std::lock_guard lock(m_openLock);
    if (s.fd < 0) {
      if (s.unread == 0) {
        return -1;
      }
      s.fd = ::open(QFile::encodeName(s.path).constData(), O_RDONLY | O_CLOEXEC);
      if (s.fd < 0) {
        if (report) {
          fail(QStringLiteral("cannot open %1: %2").arg(s.path, systemError()));
        }
        return -1;
      }
      struct stat st {};
      if (::fstat(s.fd, &st) != 0 || s.offset > qint64(st.st_size) - s.length) {
        ::close(s.fd);
        s.fd = -1;
        if (report) {
          fail(QStringLiteral("%1 is shorter than its headers say").arg(s.path));
        }
        return -1;
      }
    }
    ++s.users;
    return s.fd;
  }

  // Gives back what acquire() gave, after reading bytes of it; the last user
  // of a source read to its end closes it.
  void release(Source &s, qint64 bytes) {
    std::lock_guard lock(m_openLock);
    --s.users;
    s.unread -= bytes;
    if (s.users == 0 && s.unread == 0) {
      ::close(s.fd);
      s.fd = -1;
    }
  }

  Source *sourceAt(qint64 at) {
    auto it = std::upper_bound(m_sources.begin(), m_sources.end(), at,
                               [](qint64 v, const Source &s) { return v < s.start; });
    return &*(it - 1);
  }

  // Asks the kernel to start reading the entry's bytes [at, at + len).
  void advise(qint64 at, qint64 len) {
    len = std::min(len, m_total - at);
    if (len <= 0) {
      return;
    }
    for (Source *s = sourceAt(at); len > 0; ++s) {
      const qint64 part = std::min(len, s->start + s->length - at);
      if (part <= 0) {
        continue;
      }
      const int fd = acquire(*s, false);
      if (fd >= 0) {
        ::posix_fadvise(fd, s->offset + (at - s->start), part, POSIX_FADV_WILLNEED);
        release(*s, 0);
      }
      at += part;
      len -= part;
    }
  }

  bool readChunk(qint64 at, qint64 len, char *buffer) {
    for (Source *s = sourceAt(at); len > 0; ++s) {
      const qint64 part = std::min(len, s->start + s->length - at);
      if (part <= 0) {
        continue; // a part of no length
      }
      const int fd = acquire(*s, true);
      if (fd < 0) {
        return false;
      }
      for (qint64 got = 0; got < part;) {
        const ssize_t n =
            ::pread(fd, buffer + got, size_t(part - got), s->offset + (at - s->start) + got);
        if (n < 0 && errno == EINTR) {
          continue;
        }
        if (n <= 0) {
          fail(n < 0 ? QStringLiteral("cannot read %1: %2").arg(s->path, systemError())
                     : QStringLiteral("%1 is shorter than its headers say").arg(s->path));
          release(*s, 0);
          return false;
        }
        got += n;
      }
      release(*s, part);
      buffer += part;
      at += part;
      len -= part;
    }
    return true;
  }

  bool writeChunk(qint64 at, qint64 len, const char *data) {
    while (len > 0) {
      const ssize_t n = ::pwrite(m_out, data, size_t(len), at);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        fail(n < 0 ? QStringLiteral("cannot write: %1").arg(systemError())
                   : QStringLiteral("cannot write: no space"),
             RarStoredReader::Failure::Write);
        return false;
      }
      data += n;
      at += n;
      len -= n;
    }
    return true;
  }

  std::vector<Source> m_sources;
  const int m_out;
  const qint64 m_total;
  const qint64 m_chunks;
  std::vector<quint32> m_crcs; // per chunk, each written by the worker that copied it
  std::atomic<qint64> m_next{0};
  std::atomic<qint64> m_done{0};
  std::atomic<bool> m_stop{false};
  std::mutex m_openLock;
  std::mutex m_errorLock;
  QString m_error;                                                     // guarded by m_errorLock
  RarStoredReader::Failure m_failure = RarStoredReader::Failure::None; // guarded by m_errorLock
};

} // namespace

RarStoredReader::RarStoredReader(QList<Span> spans) : m_spans(std::move(spans)) {}

qint64 RarStoredReader::totalLength() const {
  // The lengths come from the archive's headers: their sum saturates.
  constexpr qint64 most = std::numeric_limits<qint64>::max();
  qint64 total = 0;
  for (const Span &span : m_spans) {
    const qint64 length = std::max<qint64>(0, span.length);
    total = length > most - total ? most : total + length;
  }
  return total;
}

qint64 RarStoredReader::copyTo(int fd, quint32 &crc,
                               const std::function<bool(qint64)> &onProgress) {
  const qint64 total = totalLength();
  m_error.clear();
  m_failure = Failure::None;
  // Each span must lie in its volume before the chunks' table is sized by
  // what the headers claim (the workers check again as they open them).
  for (const Span &span : m_spans) {
    struct stat st {};
    if (::stat(QFile::encodeName(span.path).constData(), &st) != 0) {
      m_error = QStringLiteral("cannot open %1: %2").arg(span.path, systemError());
      m_failure = Failure::Source;
      return -1;
    }
    if (span.offset < 0 || span.length < 0 || span.offset > qint64(st.st_size) - span.length) {
      m_error = QStringLiteral("%1 is shorter than its headers say").arg(span.path);
      m_failure = Failure::Source;
      return -1;
    }
  }
  ChunkCopy copy(m_spans, fd, total);
  std::vector<std::thread> workers;
  std::mutex lock;
  std::condition_variable finished;
  unsigned running = 0; // guarded by lock
  const unsigned wanted = workerCount(copy.chunks());
  if (wanted > 1) {
    for (unsigned i = 0; i < wanted; ++i) {
      {
        std::lock_guard guard(lock);
        ++running;
      }
      try {
        workers.emplace_back([&] {
          copy.work();
          std::lock_guard guard(lock);
          --running;
          finished.notify_all();
        });
      } catch (const std::system_error &) {
        std::lock_guard guard(lock);
        --running;
        break; // no more threads: the ones started do the work
      }
    }
  }
  if (workers.empty()) {
    copy.work(); // a single chunk, or no thread could be started
  }
  std::unique_lock guard(lock);
  while (running > 0) {
    finished.wait_for(guard, kProgressInterval, [&] { return running == 0; });
    if (running == 0) {
      break;
    }
    guard.unlock();
    if (onProgress && !onProgress(copy.done())) {
      copy.fail(QStringLiteral("aborted"), Failure::Stopped);
    }
    guard.lock();
  }
  guard.unlock();
  for (std::thread &t : workers) {
    t.join();
  }
  m_error = copy.error(m_failure);
  if (m_error.isEmpty() && copy.done() != total) {
    m_error = QStringLiteral("the copy ended early");
    m_failure = Failure::Source;
  }
  if (!m_error.isEmpty()) {
    return -1;
  }
  if (onProgress && !onProgress(total)) {
    m_error = QStringLiteral("aborted");
    m_failure = Failure::Stopped;
    return -1;
  }
  crc = copy.crc();
  return total;
}
