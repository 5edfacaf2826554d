/*
 * Guards two sets with one mutex: the ids of files being assembled and the paths of work files
 * being written. acquire() sleeps until its id is free or the stop flag is set. release() wakes
 * all waiters, because they share one condition variable while waiting for different ids.
 */
#include "engine/decode/DecodeClaims.h"

#include "engine/decode/DecodedFileName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

bool TDecodeClaims::acquire(const QString &FileId, const std::atomic<bool> &Stop) {
  std::unique_lock lock(m_lock);
  m_released.wait(lock, [&] { return !m_held.contains(FileId) || Stop; });
  if (Stop)
    return false;
  m_held.insert(FileId);
  return true;
}

void TDecodeClaims::release(const QString &FileId) {
  {
    std::lock_guard guard(m_lock);
    m_held.remove(FileId);
  }
  m_released.notify_all();
}

void TDecodeClaims::wake() {
  {
    // A waiter between its look at the stop flag and its wait holds the
    // lock: taking it here orders the flag before the notification.
    std::lock_guard guard(m_lock);
  }
  m_released.notify_all();
}

// Meant to run before the file is written: sweep and registration happen under one lock, so
// another thread's sweep cannot remove Path once it is registered.
void TDecodeClaims::beginWorkFile(const QString &Path) {
  std::lock_guard guard(m_lock);
  const QFileInfo target(Path);
  const QDir folder = target.absoluteDir();
  for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
    const QString path = folder.filePath(name);
    if (IsSlotWorkFileName(name) && name != target.fileName() && !m_workFiles.contains(path))
      QFile::remove(path);
  }
  m_workFiles.insert(folder.filePath(target.fileName()));
}

void TDecodeClaims::endWorkFile(const QString &Path) {
  std::lock_guard guard(m_lock);
  const QFileInfo target(Path);
  m_workFiles.remove(target.absoluteDir().filePath(target.fileName()));
}
