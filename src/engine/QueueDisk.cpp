#include "engine/QueueDisk.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr qint64 BlockSize = 64 * 1024;

QByteArray nativePath(const QString &path) {
  return QFile::encodeName(path);
}
} // namespace

bool QueueDisk::step() {
  if (m_crashed) {
    return false;
  }
  if (m_budget == 0) {
    m_crashed = true;
    return false;
  }
  if (m_budget > 0) {
    --m_budget;
  }
  return true;
}

bool QueueDisk::writeFileAtomically(const QString &path, const QByteArray &data) {
  if (m_crashed) {
    return false;
  }
  const QByteArray tmp = nativePath(path + QStringLiteral(".tmp"));
  const int fd = ::open(tmp.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return false;
  }
  bool ok = true;
  qint64 done = 0;
  while (ok && done < data.size()) {
    qint64 chunk = qMin(BlockSize, data.size() - done);
    if (!step()) {
      chunk /= 2; // the write that was under way when the process died
      ok = false;
    }
    qint64 written = 0;
    while (written < chunk) {
      const ssize_t n = ::write(fd, data.constData() + done + written, size_t(chunk - written));
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        ok = false;
        break;
      }
      written += n;
    }
    done += written;
  }
  if (ok && (!step() || ::fsync(fd) != 0)) {
    ok = false;
  }
  if (::close(fd) != 0) {
    ok = false;
  }
  if (!ok) {
    if (!m_crashed) {
      ::unlink(tmp.constData());
    }
    return false;
  }
  if (!step() || ::rename(tmp.constData(), nativePath(path).constData()) != 0) {
    return false;
  }
  return true;
}

bool QueueDisk::keepCopy(const QString &from, const QString &to) {
  if (!step()) {
    return false;
  }
  const QByteArray src = nativePath(from);
  const QByteArray dst = nativePath(to);
  ::unlink(dst.constData());
  if (::link(src.constData(), dst.constData()) == 0) {
    return true;
  }
  return QFile::copy(from, to);
}

bool QueueDisk::rename(const QString &from, const QString &to) {
  if (!step()) {
    return false;
  }
  return ::rename(nativePath(from).constData(), nativePath(to).constData()) == 0;
}

bool QueueDisk::remove(const QString &path) {
  if (!step()) {
    return false;
  }
  return ::unlink(nativePath(path).constData()) == 0 || errno == ENOENT;
}
