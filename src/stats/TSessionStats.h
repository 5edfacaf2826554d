#pragma once

#include <QDateTime>
#include <QtGlobal>

// The statistics of the current run. The session counters are raised on the
// main thread (the main timer, the after-decode handler, the RSS item
// processing); the Total and Longest fields are read once at start and never
// change afterwards, so every totals write stores "read at start + this
// session" and repeated writes never count anything twice.
struct TSessionStats {
  qint64 StartTime = 0; // local-clock Unix time of the session start
  qint64 Collections = 0;
  qint64 TransferredBytes = 0; // this session's bytes (apart from the status bar counter)
  qint64 RSSAllowed = 0;
  qint64 RSSDenied = 0;
  quint8 MinutesSinceSave = 0;
  qint64 TotalUptime = 0;
  qint64 TotalCollections = 0;
  qint64 TotalKBytes = 0;
  qint64 TotalRSSAllowed = 0;
  qint64 TotalRSSDenied = 0;
  qint64 LongestUptime = 0;
  qint64 LongestUptimeStart = 0;
  qint64 LongestUptimeEnd = 0;
};

extern TSessionStats SessionStats;

// Seconds since 1970-01-01 00:00:00 counted on the local clock: the local date
// and time taken as if they were UTC, rounded to the second. Every date in the
// statistics databases is one of these.
qint64 localClockUnixTime(const QDateTime &localNow);
