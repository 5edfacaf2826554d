#pragma once

#include "shell/HeldLockFile.h"

#include <QString>

#include <memory>

// One running program per data folder, whatever the instance check found
// (it cannot protect without a private folder for its socket, and a start
// with the switch "mi" skips it): the lock file in the data folder is held
// for the life of the program. A lock left by a program that was killed is
// free at once (HeldLockFile).
class DataFolderLock {
public:
  // Creates the folder (mode 0700) when missing. False, with *error telling
  // the user why this start ends, when another program holds it.
  bool take(const QString &dataFolder, QString *error);

  static inline const QString FileName = QStringLiteral("zendrik.lock");

private:
  std::unique_ptr<HeldLockFile> m_lock;
};
