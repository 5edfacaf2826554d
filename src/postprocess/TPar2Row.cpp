/*
 * Maps a set row's progress code to text, derives its status and extraction codes, and composes
 * its description. The functions keep no state: results depend on the arguments and, for texts, on
 * the loaded language.
 */
#include "postprocess/TPar2Row.h"

#include "foundation/LangConsts.h"
#include "postprocess/TPar2.h"

QString Par2ProgressText(quint8 Progress) {
  using L = LangConst;
  switch (Progress) {
  case TPar2Row::ProgressUnraring:
    return LangText(L::str_unraring);
  case TPar2Row::ProgressCheckingBeforeRepair:
    return LangText(L::str_par2_checking);
  case TPar2Row::ProgressRepairing:
    return LangText(L::str_repairing);
  case TPar2Row::ProgressRepairSuccessful:
    return LangText(L::str_par2_repairok);
  case TPar2Row::ProgressRepairFailed:
    return LangText(L::str_par2_repairfailed);
  case TPar2Row::ProgressNothingToUnrar:
    return LangText(L::str_par2_nothingtounrar);
  case TPar2Row::ProgressMovingJoinedFile:
    return LangText(L::str_par2_movingjoined);
  case TPar2Row::ProgressJoinedFileMoved:
    return LangText(L::str_par2_joinedmoved);
  default:
    return QString();
  }
}

qint32 Par2SetStatus(qint32 Found, qint32 Recovery, qint32 Needed, bool AllIntact) {
  if (AllIntact) {
    return 2;
  }
  // Widened to 64 bits so that the sum can't overflow. With 100 needed and 90 found, 8 recovery
  // blocks give 0 and 10 give 1.
  return qint64(Found) + Recovery < Needed ? 0 : 1;
}

qint32 SfvSetStatus(qint32 Found, qint32 Needed) {
  return Found >= Needed ? 1 : 0;
}

qint32 KeepRemovalSign(qint32 Old, qint32 New) {
  // The complement, unlike a minus sign, also gives 0 a negative form: ~0 is -1 and ~2 is -3. New
  // must be a plain, non-negative status, or the sign would flip back.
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
  const QString files =
      LangText(LangConst::str_par2info_files).arg(QString::number(Set.Files.size()));
  if (Set.IsSfv) {
    return Set.Creator.isEmpty() ? files : files + QStringLiteral(", ") + Set.Creator;
  }
  return files + QStringLiteral(", ") +
         LangText(LangConst::str_par2info_blocksize).arg(QString::number(Set.SliceSize)) +
         QStringLiteral(", ") + Set.Creator;
}
