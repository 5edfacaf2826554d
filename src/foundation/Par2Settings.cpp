/*
 * Builds the snapshot of options that post-processing works from. Most fields are copied as they
 * are, while the mask lists are reduced to their active entries and resource values of zero or
 * less are replaced by figures taken from the machine.
 */
#include "foundation/Par2Settings.h"

#include "foundation/Options.h"

#include <QThread>

#include <algorithm>
#include <unistd.h>

// With LowerCase set, "1*.NFO|0*.jpg||1*.sfv" gives "*.nfo" and "*.sfv".
QStringList ParsePatternSetting(const QString &Setting, bool LowerCase) {
  QStringList out;
  for (const QString &piece : Setting.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    if (piece.startsWith(QLatin1Char('1'))) {
      out << (LowerCase ? piece.mid(1).toLower() : piece.mid(1));
    }
  }
  return out;
}

int MachinePar2Threads() {
  return std::max(QThread::idealThreadCount(), 1);
}

int MachinePar2MemoryMB() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long pageSize = sysconf(_SC_PAGESIZE);
  // Widened before multiplying, so the byte count does not depend on the width of long. A failed
  // query returns -1 and counts as no memory.
  const qint64 mib = pages > 0 && pageSize > 0 ? qint64(pages) * pageSize / (1024 * 1024) : 0;
  // 16384 MiB gives 4096, and an unknown size gives the minimum of 64. The upper bound of 1048576
  // keeps the result within an int.
  return int(std::clamp<qint64>(mib / 4, 64, 1 << 20));
}

TPar2Settings ReadPar2Settings(const TOptions &O) {
  TPar2Settings s;
  s.TaskIconStays = O.TaskIconChange;
  s.PauseWhileUnraring = O.PauseWhileUnraring;
  s.PauseWhileRepairing = O.PauseWhileRepairing;
  s.HideCompleteFiles = O.PAR2ShowOnlyIncomplete;
  s.Par2Program = O.PAR2cmdpath;
  s.Par2Threads = O.PAR2Threads > 0 ? O.PAR2Threads : MachinePar2Threads();
  s.Par2MemoryMB = O.PAR2MemoryMB > 0 ? O.PAR2MemoryMB : MachinePar2MemoryMB();
  s.RepairAutomatically = O.PAR2Repairing;
  s.CleanupAfterRepair = O.CleanupAfterPAR2Repairing;
  s.DeletePar2OfCompleteSets = O.DeleteSmallPAR2file;
  s.SavePAR2info = O.SavePAR2info;
  s.RecheckPAR2AfterStart = O.RecheckPAR2AfterStart;
  s.DeleteUnraredFiles = O.DeleteUnraredFiles;
  s.TempDir = O.TempDir;
  s.CreateDirArchiveName = O.CreateDirArchiveName;
  s.OverwriteExistingFiles = O.OverwriteExistingFiles;
  s.RenameExistingFiles = O.RenameExistingFiles;
  s.DeleteEmptyFolder = O.DeleteEmptyFolder;
  s.DownloadDir = O.DownloadDir;
  s.MovePatterns = ParsePatternSetting(O.MoveFilesToUnrarDir, false);
  s.UnimportantPatterns = ParsePatternSetting(O.UnImportantPAR2Files, true);
  s.DeletePatterns = ParsePatternSetting(O.DeleteFilesAfterUnrar, false);
  s.PauseCollonUnrecoverable = O.PauseCollonUnrecoverable;
  s.TrayBalloon = O.TrayBalloon;
  return s;
}
