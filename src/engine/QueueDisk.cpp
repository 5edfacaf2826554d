/*
 * Performs the queue's file operations and can simulate a crash after a set number of them. Each
 * operation asks step() first; once the budget is used up, this and all later operations fail
 * without touching the disk.
 */
#include "engine/QueueDisk.h"

#include "foundation/AtomicFileWriter.h"

#include <QFile>

#include <cerrno>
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
  // A negative budget is never counted down and so means no limit. A budget of 2 allows two steps,
  // and the third sets m_crashed.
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
  // Without commit() the writer drops its temporary file; a real crash would
  // leave it behind, which makes no difference to the reader.
  AtomicFileWriter out(path);
  if (!out.open()) {
    return false;
  }
  // 150 KiB take three block steps plus one for the commit; empty data takes only the commit step.
  for (qint64 done = 0; done < data.size(); done += BlockSize) {
    if (!step() || !out.write(data.mid(done, BlockSize))) {
      return false;
    }
  }
  return step() && out.commit();
}

bool QueueDisk::keepCopy(const QString &from, const QString &to) {
  if (!step()) {
    return false;
  }
  const QByteArray src = nativePath(from);
  const QByteArray dst = nativePath(to);
  ::unlink(dst.constData());
  // A hard link shares its content with the source: replacing the source by rename leaves the copy
  // intact, writing into it in place would change both.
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
  // A file that is already gone counts as removed.
  return ::unlink(nativePath(path).constData()) == 0 || errno == ENOENT;
}
