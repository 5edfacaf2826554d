#pragma once

#include <QString>

struct TOptions;

// The settings the NZB import reads: how a collection is named and placed,
// which of its files are paused or moved ahead, how the NZB file is treated
// afterwards, and the monitored folder. The import thread copies it on the
// main thread before each batch of jobs.
struct TImportSettings {
  // Names
  bool NewzbinMsgIdDelete = false;
  bool UnderscoreReplace = false;
  QString DownloadDir;
  bool AutoUnrar = true;
  // File-type rules
  int PausePar2RecoveryFilesSize = 0; // bytes
  bool PausePar2RecoveryFiles = true;
  bool PauseSRRFiles = false;
  bool PauseNFOFiles = false;
  bool PauseNZBFiles = true;
  bool PauseSampleFiles = true;
  bool PauseSamplePar2 = true;
  bool PauseSmallPar2File = false;
  bool MoveSmallPar2FileAhead = true;
  bool MoveNFOFileAhead = false;
  bool MoveSFVFileAhead = false;
  // The collection
  QString DefaultExecuteCommand;
  bool SortNZBWhileImporting = true;
  bool SortRARsWhileImporting = true;
  bool AddNZBToTop = false;
  int DownloadHistoryDays = 0;
  bool ImportAlreadyDownloadedAsPaused = false;
  bool MergeNZB = true;
  int Max_Path_Length = 200;
  // The NZB file and the monitored folder
  bool DeleteNZBAfterImport = false;
  bool RenameNZBAfterImport = false;
  QString NZBDir;
  QString MonitorFolder;
  bool MonitorFolderForNZBfilesPaused = false;

  // Copies the fields from the settings record (main thread).
  static TImportSettings fromOptions(const TOptions &options);
};
