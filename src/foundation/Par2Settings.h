#pragma once

#include <QString>
#include <QStringList>

struct TOptions;

// The settings the post-processing thread works with, copied from the
// settings record on the main thread before every command and every job, so
// a change in the options dialog applies from the next one.
struct TPar2Settings {
  bool TaskIconStays = false; // TaskIconChange
  bool PauseWhileUnraring = false;
  bool PauseWhileRepairing = false;
  bool HideCompleteFiles = false;        // PAR2ShowOnlyIncomplete
  QString Par2Program;                   // PAR2cmdpath
  int Par2Threads = 1;                   // PAR2Threads, 0 there made one per core
  int Par2MemoryMB = 0;                  // PAR2MemoryMB, 0 there made a share of the memory
  bool RepairAutomatically = true;       // PAR2Repairing
  bool CleanupAfterRepair = true;        // CleanupAfterPAR2Repairing
  bool DeletePar2OfCompleteSets = false; // DeleteSmallPAR2file
  bool SavePAR2info = true;
  bool RecheckPAR2AfterStart = false;
  bool DeleteUnraredFiles = true;
  QString TempDir;
  bool CreateDirArchiveName = false;
  bool OverwriteExistingFiles = false;
  bool RenameExistingFiles = true;
  bool DeleteEmptyFolder = true;
  QString DownloadDir;
  QStringList MovePatterns;        // MoveFilesToUnrarDir, case kept
  QStringList UnimportantPatterns; // UnImportantPAR2Files, lower-cased
  QStringList DeletePatterns;      // DeleteFilesAfterUnrar, case kept
  bool PauseCollonUnrecoverable = true;
  bool TrayBalloon = true; // the "Unrar complete" notice
};

// The entries of a pattern setting ("1*.nfo|0*.jpg") that are switched on
// (marker "1"), without their marker; empty pieces are dropped.
QStringList ParsePatternSetting(const QString &Setting, bool LowerCase);

// par2's resources when its settings leave them to the machine: one file
// hashed at a time per processor core, and a quarter of the physical memory
// (at least 64 MiB), so that a repair makes as few passes over the files as
// the machine allows while downloads and unpacking keep their room.
int MachinePar2Threads();
int MachinePar2MemoryMB();

// TPar2thread.ReadSettings: the snapshot from the settings record. Runs on
// the main thread, which owns the record.
TPar2Settings ReadPar2Settings(const TOptions &Options);
