#pragma once

#include <QString>

// The outcome of one filter evaluation: the verdict and what the deciding
// accept lines give the download.
struct RssFilterResult {
  bool Accepted = false;
  QString DownloadDir; // may hold "%NZBSUBJECT"
  QString UnrarDir;    // may hold "%NZBSUBJECT"
  QString Command;
  bool First = false;
  bool Paused = false;
  bool ReleaseName = false;
};

// Evaluates a feed's filter text (lines "pattern | action | download folder |
// unrar folder | command", ";" starting a comment) for one lower-cased item
// title. The last matching line with an "a" or "d" action decides; without
// one the item is denied. Flags of matching accept lines stay on once set.
// The text is parsed anew on every call; it is never kept.
bool MatchFilters(const QString &FilterText, const QString &LowerName, RssFilterResult &Result);
