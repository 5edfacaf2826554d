#include "postprocess/Par2ThreadServices.h"

#include "foundation/Options.h"

#include <QFile>

QThread::Priority Par2ThreadPriorityFor(int Setting) {
  switch (Setting) {
  case 0:
    return QThread::IdlePriority;
  case 1:
    return QThread::LowestPriority;
  case 2:
    return QThread::LowPriority;
  case 4:
    return QThread::HighPriority;
  case 5:
    return QThread::HighestPriority;
  case 6:
    return QThread::TimeCriticalPriority;
  default:
    return QThread::NormalPriority;
  }
}

QString Par2InfoPath(const QString &DataDir) {
  return DataDir + QStringLiteral("misc/par2info.zdk");
}

bool DiscardPar2InfoWhenNotKept(const TOptions &Options, const QString &DataDir) {
  const QString path = Par2InfoPath(DataDir);
  if (Options.SavePAR2info || !QFile::exists(path)) {
    return true;
  }
  return QFile::remove(path);
}
