#include "shell/DataFolderLock.h"

#include "foundation/AppPaths.h"

#include <QDir>

bool DataFolderLock::take(const QString &dataFolder, QString *error) {
  if (!createPrivateFolder(dataFolder)) {
    *error = QStringLiteral("Could not create the data folder ") + dataFolder;
    return false;
  }
  m_lock = std::make_unique<QLockFile>(QDir(dataFolder).filePath(FileName));
  m_lock->setStaleLockTime(0); // stale only when its process is gone, never by age
  if (m_lock->tryLock(0)) {
    return true;
  }
  qint64 pid = 0;
  QString host;
  QString application;
  const bool named = m_lock->error() == QLockFile::LockFailedError &&
                     m_lock->getLockInfo(&pid, &host, &application);
  *error =
      named
          ? QStringLiteral("Another Zendrik (process %1) uses the data folder %2; "
                           "this start ends.")
                .arg(pid)
                .arg(dataFolder)
          : QStringLiteral("The data folder %1 cannot be locked; this start ends.").arg(dataFolder);
  m_lock.reset();
  return false;
}
