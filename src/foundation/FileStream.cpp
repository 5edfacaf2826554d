/*
 * Wraps one descriptor, opened in the constructor and closed in the destructor, and moves bytes
 * through plain system calls. m_position mirrors the descriptor's offset: reads and writes advance
 * it by the bytes moved, and Seek takes it from lseek. Code that moves the offset through handle()
 * would leave the mirror wrong.
 */
#include "foundation/FileStream.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError() {
  return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

TFileStream::TFileStream(const QString &FileName, Mode mode) : m_fileName(FileName) {
  int flags = O_CLOEXEC;
  switch (mode) {
  case Mode::Create:
    flags |= O_RDWR | O_CREAT | O_TRUNC;
    break;
  case Mode::OpenRead:
    flags |= O_RDONLY;
    break;
  case Mode::OpenWrite:
    flags |= O_WRONLY;
    break;
  case Mode::OpenReadWrite:
    flags |= O_RDWR;
    break;
  }
  const QByteArray path = QFile::encodeName(FileName);
  do {
    // A signal can break off an open that waits, so it is tried again. The mode 0644 counts only
    // for a new file and is narrowed by the umask.
    m_fd = ::open(path.constData(), flags, 0644);
  } while (m_fd < 0 && errno == EINTR);
  if (m_fd < 0) {
    throw EStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, systemError()));
  }
}

TFileStream::~TFileStream() {
  if (m_fd >= 0) {
    ::close(m_fd);
  }
}

qint64 TFileStream::Read(void *Buffer, qint64 Count) {
  if (Count <= 0 || m_position < 0) {
    return 0;
  }
  char *out = static_cast<char *>(Buffer);
  qint64 done = 0;
  while (done < Count) {
    const ssize_t n = ::read(m_fd, out + done, size_t(Count - done));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      throw EStreamError(
          QStringLiteral("Error reading file \"%1\". %2").arg(m_fileName, systemError()));
    }
    // End of file: one read may give less than asked, so only 0 ends the loop early, and the
    // caller gets a short count.
    if (n == 0) {
      break;
    }
    done += n;
  }
  m_position += done;
  return done;
}

qint64 TFileStream::Write(const void *Buffer, qint64 Count) {
  if (Count <= 0 || m_position < 0) {
    return 0;
  }
  const char *in = static_cast<const char *>(Buffer);
  qint64 done = 0;
  while (done < Count) {
    const ssize_t n = ::write(m_fd, in + done, size_t(Count - done));
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      break; // the caller sees the short count (WriteBuffer raises)
    }
    done += n;
  }
  m_position += done;
  return done;
}

qint64 TFileStream::Seek(qint64 Offset, int Origin) {
  if (Origin == soFromCurrent && Offset == 0) {
    return m_position;
  }
  const int whence = Origin == soFromEnd ? SEEK_END : Origin == soFromCurrent ? SEEK_CUR : SEEK_SET;
  const off_t pos = ::lseek(m_fd, off_t(Offset), whence);
  // A failed lseek leaves the offset where it was, so the old position still holds and is
  // returned.
  if (pos >= 0) {
    m_position = pos;
  }
  return m_position;
}

qint64 TFileStream::GetSize() {
  struct stat st {};
  if (::fstat(m_fd, &st) != 0) {
    throw EStreamError(
        QStringLiteral("Error reading file \"%1\". %2").arg(m_fileName, systemError()));
  }
  return qint64(st.st_size);
}

void TFileStream::SetSize(qint64 NewSize) {
  if (NewSize < 0 || ::ftruncate(m_fd, off_t(NewSize)) != 0) {
    throw EStreamError(
        QStringLiteral("Error writing file \"%1\". %2").arg(m_fileName, systemError()));
  }
  // ftruncate leaves the offset alone. When 100 bytes are cut to 40, a position of 100 goes back
  // to 40; otherwise the next write would leave a gap of zeros.
  if (m_position > NewSize) {
    Seek(NewSize, soFromBeginning);
  }
}
