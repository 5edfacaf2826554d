#pragma once

#include <QString>

struct TOptions;

// The settings the download queue reads: how it shows and sorts its rows, the
// folders and the path-length limit of its commands, where part folders lie.
struct TQueueSettings {
  bool FilenameMode = false; // files by their file name, not their subject
  bool AllowRootnodesSort = false;
  bool Dblclicktogglesexpcoll = false;
  int DownloadQueueNZBSizeMode = 0;
  int DownloadQueueNZBSizeDecimal = 0;
  bool DeleteUnraredFiles = true;
  int Max_Path_Length = 200;
  bool BasedOnNZBName = true;
  bool CreateDirNZBName = false;
  QString TempDir;

  // Copies the fields from the settings record (main thread).
  static TQueueSettings fromOptions(const TOptions &options);
};
