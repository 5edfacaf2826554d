/*
 * Picks the settings for handling results out of the full record, as a copy that later changes to
 * that record do not reach.
 */
#include "foundation/DownloadResultSettings.h"

#include "foundation/Options.h"

TDownloadResultSettings TDownloadResultSettings::fromOptions(const TOptions &o) {
  TDownloadResultSettings s;
  s.TempDir = o.TempDir;
  s.RetryCount = o.RetryCount;
  s.RetryDelay = o.RetryDelay;
  s.DownloadHistoryDays = o.DownloadHistoryDays;
  s.TrayBalloon = o.TrayBalloon;
  s.DownloadHistory = o.DownloadHistory;
  s.PAR2checking = o.PAR2checking;
  s.ArticleCacheSize = o.ArticleCacheSize;
  return s;
}
