#include "foundation/Par2Settings.h"

#include "foundation/Options.h"

QStringList ParsePatternSetting(const QString &Setting, bool LowerCase) {
  QStringList out;
  for (const QString &piece : Setting.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    if (piece.startsWith(QLatin1Char('1'))) {
      out << (LowerCase ? piece.mid(1).toLower() : piece.mid(1));
    }
  }
  return out;
}

TPar2Settings ReadPar2Settings(const TOptions &O) {
  TPar2Settings s;
  s.TaskIconStays = O.TaskIconChange;
  s.PauseWhileUnraring = O.PauseWhileUnraring;
  s.PauseWhileRepairing = O.PauseWhileRepairing;
  s.HideCompleteFiles = O.PAR2ShowOnlyIncomplete;
  s.Par2Program = O.PAR2cmdpath;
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
