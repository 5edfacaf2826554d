/*
 * Copies the import's settings out of the options record into a value of its own, so later changes
 * of the options do not reach a copy already made.
 */
#include "foundation/ImportSettings.h"

#include "foundation/Options.h"

// The fields are assigned one by one: a field added to TImportSettings but not here keeps its
// default from the header whatever the options hold, and the compiler does not complain.
// Max_Path_Length, for one, would stay at 200.
TImportSettings TImportSettings::fromOptions(const TOptions &o) {
  TImportSettings s;
  s.NewzbinMsgIdDelete = o.NewzbinMsgIdDelete;
  s.UnderscoreReplace = o.UnderscoreReplace;
  s.DownloadDir = o.DownloadDir;
  s.AutoUnrar = o.AutoUnrar;
  s.PausePar2RecoveryFilesSize = o.PausePar2RecoveryFilesSize;
  s.PausePar2RecoveryFiles = o.PausePar2RecoveryFiles;
  s.PauseSRRFiles = o.PauseSRRFiles;
  s.PauseNFOFiles = o.PauseNFOFiles;
  s.PauseNZBFiles = o.PauseNZBFiles;
  s.PauseSampleFiles = o.PauseSampleFiles;
  s.PauseSamplePar2 = o.PauseSamplePar2;
  s.PauseSmallPar2File = o.PauseSmallPar2File;
  s.MoveSmallPar2FileAhead = o.MoveSmallPar2FileAhead;
  s.MoveNFOFileAhead = o.MoveNFOFileAhead;
  s.MoveSFVFileAhead = o.MoveSFVFileAhead;
  s.DefaultExecuteCommand = o.DefaultExecuteCommand;
  s.SortNZBWhileImporting = o.SortNZBWhileImporting;
  s.SortRARsWhileImporting = o.SortRARsWhileImporting;
  s.AddNZBToTop = o.AddNZBToTop;
  s.DownloadHistoryDays = o.DownloadHistoryDays;
  s.ImportAlreadyDownloadedAsPaused = o.ImportAlreadyDownloadedAsPaused;
  s.MergeNZB = o.MergeNZB;
  s.Max_Path_Length = o.Max_Path_Length;
  s.DeleteNZBAfterImport = o.DeleteNZBAfterImport;
  s.RenameNZBAfterImport = o.RenameNZBAfterImport;
  s.NZBDir = o.NZBDir;
  s.MonitorFolder = o.MonitorFolder;
  s.MonitorFolderForNZBfilesPaused = o.MonitorFolderForNZBfilesPaused;
  return s;
}
