#pragma once

#include <QString>

struct TOptions;

// The settings the main thread reads while it takes in the workers' and the
// decoder's results.
struct TDownloadResultSettings {
  QString TempDir; // for a file that names no folder of its own
  int RetryCount = 0;
  int RetryDelay = 5; // minutes
  int DownloadHistoryDays = 0;
  bool TrayBalloon = true;
  bool DownloadHistory = true;
  bool PAR2checking = true;
  qint64 ArticleCacheSize = 0; // bytes; 0: no article memory cache

  // Copies the fields from the settings record (main thread).
  static TDownloadResultSettings fromOptions(const TOptions &options);
};
