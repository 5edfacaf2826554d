/*
 * Holds a file lock through an open descriptor, with the holder's pid written inside for others to
 * read. The descriptor is stored only once the lock is held, the file is confirmed to be at its
 * path and the pid is written.
 */
#include "shell/HeldLockFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

HeldLockFile::HeldLockFile(QString path) : m_path(std::move(path)) {}

HeldLockFile::~HeldLockFile() {
  // Only a holder removes the file, and while still locked: after the close, the path could
  // already belong to the next holder.
  if (m_fd >= 0) {
    ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
  }
}

bool HeldLockFile::tryLock() {
  if (m_fd >= 0) {
    return true;
  }
  m_heldByOther = false;
  const QByteArray path = QFile::encodeName(m_path);
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      // errno is read before close, which could change it; other errors leave the flag false.
      m_heldByOther = errno == EWOULDBLOCK;
      ::close(fd);
      return false;
    }
    // The holder before may have removed the file between its opening and
    // the lock: a lock on a file no longer at the path holds nothing.
    struct stat opened {};
    struct stat named {};
    // Inode and device together identify a file; on a mismatch the next attempt opens whatever the
    // path names now, five times at most.
    if (::fstat(fd, &opened) != 0 || ::stat(path.constData(), &named) != 0 ||
        opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
      ::close(fd);
      continue;
    }
    const QByteArray holder = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                              QCoreApplication::applicationName().toUtf8() + '\n' +
                              QSysInfo::machineHostName().toUtf8() + '\n';
    // Truncating first keeps no tail of a longer, older entry.
    if (::ftruncate(fd, 0) != 0 ||
        ::pwrite(fd, holder.constData(), size_t(holder.size()), 0) != holder.size()) {
      ::close(fd);
      return false;
    }
    m_fd = fd;
    return true;
  }
  return false;
}

qint64 HeldLockFile::holderPid() const {
  QFile file(m_path);
  if (!file.open(QIODevice::ReadOnly)) {
    return 0;
  }
  return file.readLine().trimmed().toLongLong();
}
