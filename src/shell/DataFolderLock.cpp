/*
 * Makes the data folder, then takes a lock file in it that lives as long as this object, or words
 * the reason for refusal.
 */
#include "shell/DataFolderLock.h"

#include "foundation/AppPaths.h"

#include <QDir>

bool DataFolderLock::take(const QString &dataFolder, QString *error) {
  if (!createPrivateFolder(dataFolder)) {
    *error = QStringLiteral("Could not create the data folder ") + dataFolder;
    return false;
  }
  m_lock = std::make_unique<HeldLockFile>(QDir(dataFolder).filePath(FileName));
  if (m_lock->tryLock()) {
    return true;
  }
  // The pid must be read before the reset below; 0 selects the text that names no process.
  const qint64 pid = m_lock->heldByOther() ? m_lock->holderPid() : 0;
  *error =
      pid > 0
          ? QStringLiteral("Another Zendrik (process %1) uses the data folder %2; "
                           "this start ends.")
                .arg(pid)
                .arg(dataFolder)
          : QStringLiteral("The data folder %1 cannot be locked; this start ends.").arg(dataFolder);
  m_lock.reset();
  return false;
}
