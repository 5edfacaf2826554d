#include "engine/RarStoredReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Large enough that a system call costs little per byte, small enough that a
// piece checked for its CRC is still in the cache when it is written.
constexpr qint64 kPiece = 1024 * 1024;
constexpr qint64 kReadAhead = 32 * 1024 * 1024;

QString systemError() {
  return QString::fromLocal8Bit(strerror(errno));
}

} // namespace

RarStoredReader::RarStoredReader(QList<Span> spans) : m_spans(std::move(spans)) {}

RarStoredReader::~RarStoredReader() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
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

qint64 RarStoredReader::next(const char *&data) {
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
  if (m_spanDone + kReadAhead / 2 >= m_advisedUpTo && m_advisedUpTo < span.length) {
    const qint64 len = std::min(kReadAhead, span.length - m_advisedUpTo);
    ::posix_fadvise(m_fd, span.offset + m_advisedUpTo, len, POSIX_FADV_WILLNEED);
    m_advisedUpTo += len;
  }
  const qint64 want = std::min(kPiece, span.length - m_spanDone);
  m_buffer.resize(size_t(kPiece));
  qint64 got = 0;
  while (got < want) {
    const ssize_t n =
        ::pread(m_fd, m_buffer.data() + got, size_t(want - got), span.offset + m_spanDone + got);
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
  data = m_buffer.data();
  return got;
}
