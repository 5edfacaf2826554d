/*
 * Maps a setting to a thread priority through ThreadPriorityFor, and names and discards the state
 * file.
 */
#include "postprocess/Par2ThreadServices.h"

#include "foundation/ThreadPriority.h"

#include <QFile>

QThread::Priority Par2ThreadPriorityFor(int Setting) {
  return ThreadPriorityFor(Setting);
}

QString Par2InfoPath(const QString &DataDir) {
  return DataDir + QStringLiteral("misc/par2info.zdk");
}

bool DiscardPar2InfoWhenNotKept(bool SavePAR2info, const QString &DataDir) {
  const QString path = Par2InfoPath(DataDir);
  // A file that is already gone counts as success.
  if (SavePAR2info || !QFile::exists(path)) {
    return true;
  }
  return QFile::remove(path);
}
