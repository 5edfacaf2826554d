/*
 * Puts decoded bytes at given offsets, into a bounded array or a file. The file sink needs
 * create() or openExisting() before it can write, and both close an earlier file first. Each
 * successful write extends or restarts a run of adjoining bytes, which goes to the write-behind
 * helper once it is long enough.
 */
#include "engine/decode/DecodeSink.h"

#include "engine/decode/WriteBehind.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool TByteArraySink::writeAt(qint64 Offset, const char *Data, qint64 Len) {
  // The room left is compared by subtraction, since Offset + Len could overflow.
  if (Offset < 0 || Len < 0 || Offset > m_maxSize || Len > m_maxSize - Offset)
    return false;
  const qint64 end = Offset + Len;
  if (end > m_data.size())
    m_data.resize(end, '\0');
  if (Len > 0)
    std::memcpy(m_data.data() + Offset, Data, size_t(Len));
  return true;
}

TFileSink::TFileSink() = default;

TFileSink::~TFileSink() {
  close();
}

bool TFileSink::create(const QString &Path) {
  close();
  m_fd = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  m_runStart = m_runEnd = 0;
  if (m_fd < 0) {
    setError(errno);
    return false;
  }
  return true;
}

bool TFileSink::openExisting(const QString &Path) {
  close();
  m_fd = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_CLOEXEC);
  m_runStart = m_runEnd = 0;
  if (m_fd < 0) {
    setError(errno);
    return false;
  }
  return true;
}

bool TFileSink::preallocate(qint64 Size) {
  if (m_fd < 0 || Size < 0)
    return false;
  if (Size == 0)
    return true;
  // posix_fallocate() returns its error code and does not set errno, so a failure here records
  // nothing; only a failing resize() does.
  if (::posix_fallocate(m_fd, 0, off_t(Size)) == 0)
    return true;
  return resize(Size);
}

bool TFileSink::resize(qint64 Size) {
  if (m_fd < 0 || Size < 0)
    return false;
  if (::ftruncate(m_fd, off_t(Size)) != 0) {
    setError(errno);
    return false;
  }
  return true;
}

bool TFileSink::close() {
  if (m_fd < 0)
    return true;
  // The helper was given this descriptor, so it goes first: once closed, the number may be reused
  // for another file.
  m_behind.reset();
  const bool ok = ::close(m_fd) == 0;
  if (!ok)
    setError(errno);
  m_fd = -1;
  return ok;
}

void TFileSink::setError(int Code) {
  m_errorCode = Code;
  m_error = QString::fromLocal8Bit(std::strerror(Code));
}

bool TFileSink::writeAt(qint64 Offset, const char *Data, qint64 Len) {
  if (m_fd < 0 || Offset < 0 || Len < 0)
    return false;
  const qint64 start = Offset, length = Len;
  // pwrite() may take fewer bytes than asked or be interrupted by a signal; the loop carries on
  // with the rest.
  while (Len > 0) {
    const ssize_t n = ::pwrite(m_fd, Data, size_t(Len), off_t(Offset));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      setError(errno);
      return false;
    }
    Data += n;
    Offset += n;
    Len -= n;
  }
  writeBehind(start, length);
  return true;
}

void TFileSink::writeBehind(qint64 Offset, qint64 Len) {
  if (Offset != m_runEnd)
    m_runStart = Offset; // a jump: a new run starts here
  m_runEnd = Offset + Len;
  // With writes of 700,000 bytes from offset 0, the twelfth brings the run to 8,400,000, past the
  // limit of 8,388,608; the whole run is handed over and the next starts there.
  if (m_runEnd - m_runStart < WriteBehindBytes)
    return;
  if (!m_behind)
    m_behind = std::make_unique<TWriteBehind>(m_fd);
  m_behind->writeOut(m_runStart, m_runEnd - m_runStart);
  m_runStart = m_runEnd;
}
