#include "engine/RarStoredReader.h"

#include "foundation/Crc32.h"

#include <QFile>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Large enough that a system call costs little per byte, small enough that a
// piece checked for its CRC is still in the cache when it is written.
constexpr qint64 kPiece = 1024 * 1024;
constexpr qint64 kReadAhead = 32 * 1024 * 1024;
// Below this an entry is written from the checked buffer: starting a copier
// would cost more than the overlap gains.
constexpr qint64 kCopierFrom = 8 * kPiece;

QString systemError() {
  return QString::fromLocal8Bit(strerror(errno));
}

bool writeAll(int fd, const char *data, qint64 len, QString &error) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, size_t(len));
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      error = n < 0 ? QStringLiteral("cannot write: %1").arg(systemError())
                    : QStringLiteral("cannot write: no space");
      return false;
    }
    data += n;
    len -= n;
  }
  return true;
}

// Copies the spans into the output inside the kernel (copy_file_range: no
// pass through our memory, a reflink where the file system shares blocks)
// on its own thread, while the caller reads the same ranges for the CRC-32.
class RangeCopier {
public:
  RangeCopier(const QList<RarStoredReader::Span> &spans, int out) : m_spans(spans), m_out(out) {}
  ~RangeCopier() {
    {
      std::lock_guard lock(m_lock);
      m_stop = true;
    }
    m_progress.notify_all();
    for (std::thread *t : {&m_thread, &m_ahead}) {
      if (t->joinable()) {
        t->join();
      }
    }
  }
  RangeCopier(const RangeCopier &) = delete;
  RangeCopier &operator=(const RangeCopier &) = delete;

  // Copies the first bytes here; true when the kernel can copy between these
  // files, and then the rest follows on the copier's thread. False (with
  // nothing written) when it cannot: the caller writes the data itself.
  bool start() {
    if (m_spans.isEmpty() || !openSpan(0)) {
      return false;
    }
    const qint64 len = std::min(kPiece, m_spans[0].length);
    loff_t in = m_spans[0].offset;
    loff_t out = 0;
    const ssize_t n = ::copy_file_range(m_in, &in, m_out, &out, size_t(len), 0);
    if (n <= 0) {
      ::close(m_in);
      m_in = -1;
      return false;
    }
    m_spanDone = n;
    m_written = n;
    m_ahead = std::thread([this] { readAhead(); });
    m_thread = std::thread([this] { run(); });
    return true;
  }
  // The caller's CRC has reached done bytes: the read-ahead keeps ahead of
  // whichever of the two leads.
  void checked(qint64 done) {
    {
      std::lock_guard lock(m_lock);
      m_checked = done;
    }
    m_progress.notify_all();
  }
  // Waits for the copy; false with the reason after an error.
  bool finish(QString &error) {
    m_thread.join();
    error = m_error;
    return m_error.isEmpty();
  }

private:
  bool stopped() {
    std::lock_guard lock(m_lock);
    return m_stop;
  }

  bool openSpan(int index) {
    if (m_in >= 0) {
      ::close(m_in);
    }
    m_span = index;
    m_spanDone = 0;
    m_in = ::open(QFile::encodeName(m_spans[index].path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_in < 0) {
      m_error = QStringLiteral("cannot open %1: %2").arg(m_spans[index].path, systemError());
    }
    return m_in >= 0;
  }

  void run() {
    while (!stopped()) {
      if (m_spanDone >= m_spans[m_span].length) {
        if (m_span + 1 >= m_spans.size() || !openSpan(m_span + 1)) {
          break;
        }
        continue;
      }
      const RarStoredReader::Span &span = m_spans[m_span];
      loff_t in = span.offset + m_spanDone;
      loff_t out = m_written;
      const qint64 len = std::min(kCopyPiece, span.length - m_spanDone);
      const ssize_t n = ::copy_file_range(m_in, &in, m_out, &out, size_t(len), 0);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        m_error = n < 0 ? QStringLiteral("cannot copy %1: %2").arg(span.path, systemError())
                        : QStringLiteral("%1 is shorter than its headers say").arg(span.path);
        break;
      }
      m_spanDone += n;
      m_written += n;
      {
        std::lock_guard lock(m_lock);
        m_copied = m_written;
      }
      m_progress.notify_all();
    }
    if (m_in >= 0) {
      ::close(m_in);
      m_in = -1;
    }
    if (stopped() && m_error.isEmpty()) {
      m_error = QStringLiteral("aborted");
    }
    {
      std::lock_guard lock(m_lock);
      m_copyDone = true;
    }
    m_progress.notify_all();
  }

  // Asks the kernel to read the spans in, a window ahead of the copy, from
  // a thread of its own: filling the page cache costs time that neither the
  // copy nor the CRC then spends, and the disk always has the next reads.
  void readAhead() {
    qint64 advised = 0; // over all spans
    for (const RarStoredReader::Span &span : m_spans) {
      const int fd = ::open(QFile::encodeName(span.path).constData(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) {
        return; // the copy reports it
      }
      for (qint64 at = 0; at < span.length;) {
        {
          std::unique_lock lock(m_lock);
          m_progress.wait(lock, [&] {
            return m_stop || m_copyDone || advised - std::max(m_copied, m_checked) < kReadAhead;
          });
          if (m_stop || m_copyDone) {
            ::close(fd);
            return;
          }
        }
        const qint64 len = std::min(kCopyPiece, span.length - at);
        ::posix_fadvise(fd, span.offset + at, len, POSIX_FADV_WILLNEED);
        at += len;
        advised += len;
      }
      ::close(fd);
    }
  }

  // Pieces the copier's stop request is checked between.
  static constexpr qint64 kCopyPiece = 8 * kPiece;

  const QList<RarStoredReader::Span> m_spans;
  const int m_out;
  int m_in = -1;
  int m_span = 0;
  qint64 m_spanDone = 0;
  qint64 m_written = 0;
  QString m_error; // the copier's until it is joined
  std::mutex m_lock;
  std::condition_variable m_progress;
  bool m_stop = false;     // guarded by m_lock
  bool m_copyDone = false; // guarded by m_lock
  qint64 m_copied = 0;     // guarded by m_lock: m_written for the read-ahead
  qint64 m_checked = 0;    // guarded by m_lock: the caller's CRC position
  std::thread m_thread;    // the copy
  std::thread m_ahead;     // the read-ahead
};

} // namespace

RarStoredReader::RarStoredReader(QList<Span> spans) : m_spans(std::move(spans)) {}

RarStoredReader::~RarStoredReader() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

qint64 RarStoredReader::totalLength() const {
  qint64 total = 0;
  for (const Span &span : m_spans) {
    total += span.length;
  }
  return total;
}

bool RarStoredReader::openSpan() {
  if (m_fd >= 0) {
    ::close(m_fd);
    m_fd = -1;
  }
  const Span &span = m_spans[m_span];
  m_spanDone = 0;
  m_advisedUpTo = 0;
  m_fd = ::open(QFile::encodeName(span.path).constData(), O_RDONLY | O_CLOEXEC);
  if (m_fd < 0) {
    m_error = QStringLiteral("cannot open %1: %2").arg(span.path, systemError());
    return false;
  }
  struct stat st {};
  if (::fstat(m_fd, &st) != 0 || span.offset < 0 || span.length < 0 ||
      span.offset > qint64(st.st_size) - span.length) {
    m_error = QStringLiteral("%1 is shorter than its headers say").arg(span.path);
    return false;
  }
  ::posix_fadvise(m_fd, span.offset, span.length, POSIX_FADV_SEQUENTIAL);
  return true;
}

qint64 RarStoredReader::readPiece(char *buffer) {
  while (m_span < 0 || (m_span < m_spans.size() && m_spanDone >= m_spans[m_span].length)) {
    if (++m_span >= m_spans.size()) {
      return 0;
    }
    if (!openSpan()) {
      return -1;
    }
  }
  if (m_span >= m_spans.size()) {
    return 0;
  }
  const Span &span = m_spans[m_span];
  if (m_readsAhead && m_spanDone + kReadAhead / 2 >= m_advisedUpTo && m_advisedUpTo < span.length) {
    const qint64 len = std::min(kReadAhead, span.length - m_advisedUpTo);
    ::posix_fadvise(m_fd, span.offset + m_advisedUpTo, len, POSIX_FADV_WILLNEED);
    m_advisedUpTo += len;
  }
  const qint64 want = std::min(kPiece, span.length - m_spanDone);
  qint64 got = 0;
  while (got < want) {
    const ssize_t n =
        ::pread(m_fd, buffer + got, size_t(want - got), span.offset + m_spanDone + got);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      m_error = n < 0 ? QStringLiteral("cannot read %1: %2").arg(span.path, systemError())
                      : QStringLiteral("%1 is shorter than its headers say").arg(span.path);
      return -1;
    }
    got += n;
  }
  m_spanDone += got;
  return got;
}

qint64 RarStoredReader::next(const char *&data) {
  m_buffer.resize(size_t(kPiece));
  const qint64 n = readPiece(m_buffer.data());
  data = m_buffer.data();
  return n;
}

qint64 RarStoredReader::copyTo(int fd, quint32 &crc, const std::function<bool(qint64)> &onPiece) {
  m_buffer.resize(size_t(kPiece));
  std::unique_ptr<RangeCopier> copier;
  if (totalLength() >= kCopierFrom) {
    copier = std::make_unique<RangeCopier>(m_spans, fd);
    if (copier->start()) {
      m_readsAhead = false; // the copier's read-ahead thread does it
    } else {
      copier.reset(); // another file system: written from the buffer below
    }
  }
  qint64 done = 0;
  for (;;) {
    const qint64 n = readPiece(m_buffer.data());
    if (n < 0) {
      return -1;
    }
    if (n == 0) {
      break;
    }
    if (!copier && !writeAll(fd, m_buffer.data(), n, m_error)) {
      return -1;
    }
    crc = UpdateCRC32(crc, m_buffer.data(), n);
    done += n;
    if (copier) {
      copier->checked(done);
    }
    if (onPiece && !onPiece(done)) {
      m_error = QStringLiteral("aborted");
      return -1;
    }
  }
  if (copier && !copier->finish(m_error)) {
    return -1;
  }
  return done;
}
