/*
 * Two targets for decoded bytes behind one writeAt: a growing array with a size limit, and a file
 * descriptor written by position. The file sink needs create before anything else and keeps the
 * text of a failed open, resize or write.
 */
#include "engine/DecodeSink.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

bool TByteArraySink::writeAt(qint64 Offset, const char *Data, qint64 Len) {
  // Compares Len with the room left, as Offset + Len could overflow. With a limit of 100, Offset
  // 90 takes Len 10 but refuses 11.
  if (Offset < 0 || Len < 0 || Offset > m_maxSize || Len > m_maxSize - Offset)
    return false;
  const qint64 end = Offset + Len;
  if (end > m_data.size())
    m_data.resize(end, '\0');
  if (Len > 0)
    std::memcpy(m_data.data() + Offset, Data, size_t(Len));
  return true;
}

TFileSink::~TFileSink() {
  close();
}

bool TFileSink::create(const QString &Path) {
  close();
  m_fd = ::open(QFile::encodeName(Path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0) {
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

bool TFileSink::preallocate(qint64 Size) {
  if (m_fd < 0 || Size < 0)
    return false;
  if (Size == 0)
    return true;
  // posix_fallocate returns its error instead of setting errno, so only resize records a message.
  if (::posix_fallocate(m_fd, 0, off_t(Size)) == 0)
    return true;
  return resize(Size);
}

bool TFileSink::resize(qint64 Size) {
  if (m_fd < 0 || Size < 0)
    return false;
  if (::ftruncate(m_fd, off_t(Size)) != 0) {
    m_error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  return true;
}

bool TFileSink::close() {
  if (m_fd < 0)
    return true;
  const bool ok = ::close(m_fd) == 0;
  // Forgotten even when close fails, so the descriptor number is never closed twice.
  m_fd = -1;
  return ok;
}

bool TFileSink::writeAt(qint64 Offset, const char *Data, qint64 Len) {
  if (m_fd < 0 || Offset < 0 || Len < 0)
    return false;
  while (Len > 0) {
    const ssize_t n = ::pwrite(m_fd, Data, size_t(Len), off_t(Offset));
    if (n < 0) {
      if (errno == EINTR)
        continue;
      m_error = QString::fromLocal8Bit(std::strerror(errno));
      return false;
    }
    // pwrite may take fewer bytes than asked: after 60 of 100, the loop goes on with 40 at Offset
    // + 60.
    Data += n;
    Offset += n;
    Len -= n;
  }
  return true;
}
