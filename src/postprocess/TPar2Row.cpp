#include "postprocess/TPar2Row.h"

#include "postprocess/TPar2.h"

QString Par2ProgressText(quint8 Progress) {
  switch (Progress) {
  case TPar2Row::ProgressUnraring:
    return QStringLiteral("Unraring");
  case TPar2Row::ProgressCheckingBeforeRepair:
    return QStringLiteral("Checking files before repair");
  case TPar2Row::ProgressRepairing:
    return QStringLiteral("Repairing");
  case TPar2Row::ProgressRepairSuccessful:
    return QStringLiteral("Repair successful");
  case TPar2Row::ProgressRepairFailed:
    return QStringLiteral("Repair failed");
  case TPar2Row::ProgressNothingToUnrar:
    return QStringLiteral("Nothing to unrar");
  case TPar2Row::ProgressMovingJoinedFile:
    return QStringLiteral("Moving joined file");
  case TPar2Row::ProgressJoinedFileMoved:
    return QStringLiteral("Joined file moved");
  default:
    return QString();
  }
}

qint32 Par2SetStatus(qint32 Found, qint32 Recovery, qint32 Needed, bool AllIntact) {
  if (AllIntact) {
    return 2;
  }
  return qint64(Found) + Recovery < Needed ? 0 : 1;
}

qint32 SfvSetStatus(qint32 Found, qint32 Needed) {
  return Found >= Needed ? 1 : 0;
}

qint32 KeepRemovalSign(qint32 Old, qint32 New) {
  return Old < 0 ? ~New : New;
}

qint32 UnrarStateAfterUnpack(qint32 State, int Unpack) {
  if (Unpack == 1 && State == 0) {
    return 1;
  }
  if (Unpack == 0 && State == 1) {
    return 0;
  }
  return State;
}

QString Par2SetInfo(const TPar2 &Set) {
  const QString files = QString::number(Set.Files.size()) + QStringLiteral(" files");
  if (Set.IsSfv) {
    return Set.Creator.isEmpty() ? files : files + QStringLiteral(", ") + Set.Creator;
  }
  return files + QStringLiteral(", ") + QString::number(Set.SliceSize) +
         QStringLiteral(" bytes block size, ") + Set.Creator;
}
