#pragma once

#include "foundation/PasswordScrambler.h"
#include "foundation/SearchTabKeys.h"
#include "foundation/WeekSchedule.h"

#include <QString>

#include <array>

// Every option of the program. Each field is named after its key in config.zdk
// and starts with the key's default; ConfigFile moves the record between the
// file and memory. The main thread owns it: worker threads copy what they need
// inside a synchronised call. Copying the record copies its strings (the
// options dialog edits a copy and assigns it back whole).
struct TOptions {
  // [IMG form]
  bool GoToFullscreen = false;
  bool DisplayInRealSize = false;
  int IMGFormHeight = 330; // key "Height"
  int IMGFormWidth = 480;  // key "Width"

  bool PauseCollonUnrecoverable = true; // [UIMisc]; a set that cannot be repaired pauses
  bool PauseCollonDMCA = true;          // [UIMisc]; stored only
  bool DownloadHistory = true;          // [Log]
  bool SpeedAndBytes = true;            // [Log]
  bool AddNZBToTop = false;             // [Basic]
  int Max_Path_Length = 200;            // [UIMisc]
  bool DisableUndocking = false;        // [UIMisc]
  bool TaskIconChange = false;          // [UIMisc]
  bool ShowProgressTaskbar = true;      // [UIMisc]
  bool FilenameMode = false;            // [UIMisc]
  bool Dblclicktogglesexpcoll = false;  // [UIMisc]
  bool BlockStandby = false;            // [Basic]
  bool PauseWhileUnraring = false;      // [Basic]
  bool PauseWhileRepairing = false;     // [Basic]
  bool MinimizeToTrayOnClose = false;   // [Basic]
  bool ClearHistoryOnExit = false;      // [Basic]
  bool RestoreZendrik = true;           // [Basic]
  bool Visible = true;                  // [DQTB]: the queue's toolbar dock is shown
  int DecoderSleepCycleLines = 4000;    // [Basic]
  int DecoderSleepCycle = 0;            // [Basic], milliseconds
  // Thread priorities: 0 idle, 1 lowest, 2 lower, 3 normal, 4 higher, 5 highest,
  // 6 time critical. [Basic]
  int DownloadThreadPriority = 3;
  int DecodeThreadPriority = 3;
  int Par2ThreadPriority = 3;
  bool SortRARsWhileImporting = true;       // [Basic]
  bool AlternateRenameMethod = false;       // [UIMisc]
  bool AutoShowHideConnectionPanel = false; // [UIMisc]
  QString DefaultExecuteCommand;            // [Basic]
  bool PAR2ShowOnlyIncomplete = false;      // [UIMisc]
  int CacheCleanupTime = 30;                // [Basic]
  qint64 ArticleCacheSize = 0;              // [Basic], bytes
  int PausePar2RecoveryFilesSize = 0;       // [Basic], bytes
  bool AlwaysShowTray = false;              // [UIMisc]
  bool TraySingleClick = false;             // [UIMisc]
  bool SkipFileIfExists = true;             // [UIMisc]
  QString Language = QStringLiteral("de");  // [UIMisc]; read only by Lang_setting_load
  bool PlaySound = false;                   // [Sound]
  QString OnFinishedDownload;               // [Sound]
  // Mask lists: entries joined with "|", each a flag character ("1" active,
  // "0" inactive) followed by a file mask with "*" and "?".
  QString MoveFilesToUnrarDir = QStringLiteral("0*.nfo|0*.jpg");         // [Unrar]
  QString UnImportantPAR2Files = QStringLiteral("0*.nfo|0*.srr|0*.sfv"); // [PAR2]
  QString DeleteFilesAfterUnrar = QStringLiteral("0*.sfv|0*.md5");       // [Unrar]
  bool TrayBalloon = true;                                               // [Basic]
  QString PathToPlayerExe;             // [NZBPlay]; empty: the system's default player
  bool DeleteRarsAfterExtract = false; // [NZBPlay]
  QString GSsearchstrings;             // [GlobalSearch], entries joined with "|"
  // [GlobalSearch], a key of each search tab (its globalSearchKey, GSBinsearch
  // and so on), by the rows of SearchTabKeyRows: the global search asks its site.
  std::array<bool, SearchTabCount> GlobalSearchSites = [] {
    std::array<bool, SearchTabCount> all{};
    all.fill(true);
    return all;
  }();
  // [UIMisc], read only by Lang_setting_load and replaced by the language file;
  // never written.
  int MainToolbarButtonHeight = 55;
  int MainToolbarButtonWidth = 55;
  bool MergeNZB = true;              // [Basic]
  bool SpeedInTray = true;           // [Basic]
  bool RlsNameDefault = true;        // [UIMisc]
  int Keeplastdays = 7;              // [Log]
  bool CleanupQueue = true;          // [UIMisc]
  bool CleanupPar2 = true;           // [UIMisc]
  int AutoCleanupTime = 0;           // [UIMisc], minutes; 0 none
  bool SaveViewedNFOFile = true;     // [Basic]
  bool MoveNFOFileAhead = false;     // [Basic]
  bool MoveSFVFileAhead = false;     // [Basic]
  bool SortNZBWhileImporting = true; // [Basic]

  // [NFO form]
  QString FontName = QStringLiteral("Terminal");
  int FontCharSet = 1; // Windows character-set number
  int FontColor = 0;   // Windows colour value
  int FontSize = 9;    // points
  int FontStyle = 0;   // 1 bold, 2 italic, 4 underlined, 8 struck out
  bool WordWrap = false;
  bool Centered = true;
  int NFOFormWidth = 585;  // key "Width"
  int NFOFormHeight = 660; // key "Height"
  int NFOFormLeft = 0;     // key "Left"
  int NFOFormTop = 0;      // key "Top"

  bool DeleteEmptyFolder = true; // [Unrar]

  // [Dialogs]: each dialog's "show again" state.
  bool Close = true;
  bool Delete = true;
  bool NewVersion = true;
  bool DeleteRSSFeed = true;
  bool DownloadFolderMissing = true;

  int DownloadHistoryDays = 0;                  // [Basic]
  bool ImportAlreadyDownloadedAsPaused = false; // [Basic]
  bool CorrectPartOffset = false;               // [Basic]
  bool DblClickNZBPaused = false;               // [Basic]
  int SpeedBytesMode = 0;                       // [UIMisc], 0 to 5
  int QueueBytesMode = 1;                       // [UIMisc], 0 kB, 1 MB, 2 GB, 3 TB
  int TransferedBytesMode = 0;                  // [UIMisc], 0 to 2
  int DownloadQueueNZBSizeDecimal = 0;          // [UIMisc], 0 to 2
  int DownloadQueueNZBSizeMode = 0;             // [UIMisc], 0 KB .. 3 TB, 4 by size
  QString DownloadDir;                          // [Basic]
  QString NZBDir;                               // [Basic]
  QString TempDir;                              // [Basic]; fixed by ResolveTempDir
  bool BasedOnNZBName = true;                   // [Basic]
  bool BasedOnGroupName = false;                // [Basic]
  bool LogEnabled = true;                       // [Log]
  int MaxLines = 200;                           // [Log]
  bool LogToFile = true;                        // [Log]
  // [Connection]: the line's maximum in kB/s. 1 in memory means "still to be
  // learned" and is written as 0.
  int MaxSpeed = 0;
  int ConnectionRetryDelay = 10;   // [Connection]
  int ConnectionTimeout = 30;      // [Connection]
  int XPATConnectionTimeout = 300; // [Connection]
  // [Connection]: the scrambling key of the server passwords in servers.zdk
  // (16 bits; the built-in value is the default).
  int ServerPasswordKey = DefaultServerPasswordKey;
  int LowFreeSpace = 1000;                            // [Basic], megabytes (10^6 bytes)
  TWeekSchedule WeekSchedule = defaultWeekSchedule(); // [Schedule] "Mon" .. "Sun"
  bool PromptForName = true;                          // [UIMisc]
  bool Ageing = false;                                // [UIMisc]
  int Ageingtime = 60;                                // [UIMisc], minutes
  bool XPATAgeing = true;                             // [UIMisc]
  bool Savequeue = true;                              // [UIMisc]
  int Savequeuetime = 5;                              // [UIMisc], minutes
  bool PAR2Repairing = true;                          // [PAR2]
  QString PAR2cmdpath = QStringLiteral("par2");       // [PAR2]; the par2 program, found on PATH
  int PAR2Threads = 0;                                // [PAR2]; par2 -T, 0: the cores
  int PAR2MemoryMB = 0;                               // [PAR2]; par2 -m, 0: from the memory
  int GlobalSearchHistoryLimit = 10;                  // [UIMisc]
  int GlobalDropdownLimit = 10;                       // [UIMisc]
  bool Uppercasebrokenfile = false;                   // [UIMisc]
  bool LowercaseOKfile = false;                       // [UIMisc]
  bool ConnectedWhileIdle = true;                     // [Connection]
  bool CleanupAfterPAR2Repairing = true;              // [PAR2]
  bool DeleteSmallPAR2file = false;                   // [PAR2]
  bool PAR2checking = true;                           // [PAR2]
  bool RegisterNZBextension = true;                   // [Basic]
  bool Autofocus = false;                             // [UIMisc]
  bool AutofocusSearch = false;                       // [UIMisc]
  bool CaseInsensitiveSubjectfilters = true;          // [UIMisc]
  int MainToolbarMode = 0; // [UIMisc], 0 icons and captions, 1 icons, 2 captions
  bool DetailedLog = true; // [Log]

  // [Statusbar]: speed limit, speed, speed graph, queue size, ETA, transferred
  // bytes, free space, extraction-drive free space.
  bool Panel0Visible = true;
  bool Panel1Visible = true;
  bool Panel2Visible = true;
  bool Panel3Visible = true;
  bool Panel4Visible = true;
  bool Panel5Visible = true;
  bool Panel6Visible = true;
  bool Panel7Visible = true;
  // Read only by Lang_setting_load, replaced by the language file, never written.
  int Panel0width = 60;
  int Panel1width = 90;
  int Panel2width = 124;
  int Panel3width = 100;
  int Panel4width = 100;
  int Panel5width = 100;
  int Panel6width = 100;
  int Panel7width = 100;

  // [Startup]: actions when the main window is first shown.
  bool Connect = true;
  bool Pause = false;
  bool Scheduler = false;
  bool Version = true;
  int SpeedLimit = 0; // 0 none, n (1..9) limits to 100 - 10 n percent of MaxSpeed
  bool Shutdown = false;

  // [Basic]: file handling at import.
  bool MoveSmallPar2FileAhead = true;
  bool PauseSmallPar2File = false;
  bool PausePar2RecoveryFiles = true;
  bool PauseNZBFiles = true;
  bool PauseSampleFiles = true;
  bool PauseNFOFiles = false;
  bool PauseSRRFiles = false;

  bool SavePAR2info = true;           // [PAR2]
  bool RecheckPAR2AfterStart = false; // [PAR2]

  // [Unrar]
  bool AutoUnrar = true;
  bool DeleteUnraredFiles = true;
  bool OverwriteExistingFiles = false;
  bool RenameExistingFiles = true;
  bool UnrarToDifferentDir = false;
  QString UnrarDifferentDir;
  bool CreateDirNZBName = false;
  bool CreateDirGroupName = false;
  bool CreateDirArchiveName = false;

  // [Basic]
  bool NewzbinMsgIdDelete = false;
  bool UnderscoreReplace = false;
  bool MonitorFolderForNZBfiles = false;
  QString MonitorFolder;
  bool MonitorFolderForNZBfilesPaused = false;
  bool ShowInfoInApplicationsCaption = false;
  bool ShowInfoInTaskbar = false;
  bool MinimizeToTray = true;
  bool CheckForNewVersion = true;
  int CheckForNewVersionMinutes = 1440;
  bool PauseSamplePar2 = true;
  bool AllowRootnodesSort = false;
  bool DeleteNZBAfterImport = false;
  bool RenameNZBAfterImport = false;

  int RetryCount = 0;          // [Connection]
  int RetryDelay = 5;          // [Connection], minutes
  bool InvertInfo = false;     // [Basic]
  bool InvertETASpeed = false; // [Basic]

  // [Connection]: the SOCKS proxy of the news-server connections.
  bool Proxy_enabled = false;
  QString Proxy_address;
  QString Proxy_port;  // decimal text
  int Proxy_level = 0; // 0 SOCKS 4, 1 SOCKS 4a, 2 SOCKS 5
  bool Proxy_auth = false;
  QString Proxy_username;
  QString Proxy_password; // plain in memory, sealed in the file

  // [Connection]: the proxy of the web requests.
  bool HTTPProxy_enabled = false;
  int HTTPProxy_level = 0; // 0 HTTP, 1 SOCKS 4, 2 SOCKS 4a, 3 SOCKS 5
  QString HTTPProxy_address;
  QString HTTPProxy_port; // decimal text
  bool HTTPProxy_auth = false;
  QString HTTPProxy_username;
  QString HTTPProxy_password; // plain in memory, sealed in the file

  int ShutdownMethod = 0; // [Basic]: 0 power off, 1 hibernate, 2 suspend, 3 close the program
  bool StatusXML = false; // [Basic]: write the status file

  bool operator==(const TOptions &) const = default;
};

// The program's one settings record. It starts with the defaults and is
// filled by ConfigFile::Lang_setting_load and ConfigFile::CFG_load.
extern TOptions Options;
