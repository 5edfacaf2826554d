#pragma once

#include <QString>

// A lock file held for the life of its owner by a lock on the open file
// (flock), which the kernel lets go when the process ends, however it ends:
// a lock left by a killed program is free at once, whatever its file says.
// The file names the holder ("<pid>\n<application>\n<host>\n") for the
// message of a start that is refused. It is not synced: the lock itself
// never outlives the process, and the names are only read while the holder
// runs, from the page cache.
class HeldLockFile {
public:
  explicit HeldLockFile(QString path);
  // Lets go: the file goes, then the lock.
  ~HeldLockFile();
  HeldLockFile(const HeldLockFile &) = delete;
  HeldLockFile &operator=(const HeldLockFile &) = delete;

  // False when another process (or another holder in this one) holds it, or
  // the file cannot be made; heldByOther() tells which.
  bool tryLock();
  bool isLocked() const { return m_fd >= 0; }
  bool heldByOther() const { return m_heldByOther; }
  // The holder's process id as its file names it; 0 when unreadable.
  qint64 holderPid() const;

private:
  QString m_path;
  int m_fd = -1;
  bool m_heldByOther = false;
};
