/*
 * Checks the text forms of the statistics: uptimes, kilobyte amounts and the lines of the misc.
 * stats page. The first two tests call pure formatters with fixed numbers. The last one builds
 * real databases through StatsDatabases, then sets the counters by hand, so each expected line
 * follows from known sums.
 */
#include "stats/StatsFormats.h"

#include "StatsDatabases.h"
#include "foundation/LangConsts.h"
#include "stats/MiscStatsReport.h"

#include <gtest/gtest.h>

// 90061 is 86400 + 3600 + 60 + 1, one of each unit. A zero part is dropped even between others, so
// zero seconds give an empty string.
TEST(StatsFormats, UptimeLeavesOutZeroParts) {
  EXPECT_EQ(FormatUptime(90061), "1d 1h 1m 1s");
  EXPECT_EQ(FormatUptime(3600), "1h");
  EXPECT_EQ(FormatUptime(86400 + 5), "1d 5s");
  EXPECT_EQ(FormatUptime(0), "");
}

TEST(StatsFormats, KBytesPickTheirUnit) {
  TFormatSettings point;
  TFormatSettings comma;
  comma.DecimalSeparator = ",";
  comma.ThousandSeparator = ".";
  struct Case {
    qint64 k;
    const char *withPoint;
    const char *withComma;
  };
  // Exactly 1000 of a unit still stays in it: 1000 gives KB and 1'000'000 gives MB. KB amounts get
  // no separators; larger units get three rounded decimals, so 1234.567890123 TB ends in .568.
  const Case cases[] = {
      {0, "0 KB", "0 KB"},
      {999, "999 KB", "999 KB"},
      {1000, "1000 KB", "1000 KB"},
      {1500, "1.500 MB", "1,500 MB"},
      {1'000'000, "1,000.000 MB", "1.000,000 MB"},
      {2'500'000, "2.500 GB", "2,500 GB"},
      {1'234'567'890'123, "1,234.568 TB", "1.234,568 TB"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(FormatKBytes(c.k, point), c.withPoint) << c.k;
    EXPECT_EQ(FormatKBytes(c.k, comma), c.withComma) << c.k;
  }
}

// The page shows this session, the totals (stored at start plus this
// session) and the longest session as read at start.
TEST(StatsFormats, MiscStatsLinesAddTheSessionToTheStoredTotals) {
  ResetLangConsts();
  StatsDatabases dbs;
  // Set after construction, because the constructor resets the session stats. Uptime becomes 86400
  // + 3661 = 90061 s, and transfer 500 + 2'500'000 / 1000 = 3000 KB.
  dbs.stats.StartTime = dbs.now - 3661;
  dbs.stats.TransferredBytes = 2'500'000;
  dbs.stats.Collections = 3;
  dbs.stats.RSSAllowed = 4;
  dbs.stats.RSSDenied = 5;
  dbs.stats.TotalUptime = 86400;
  dbs.stats.TotalKBytes = 500;
  dbs.stats.TotalCollections = 10;
  dbs.stats.TotalRSSAllowed = 20;
  dbs.stats.TotalRSSDenied = 30;
  dbs.stats.LongestUptime = 7200;
  dbs.stats.LongestUptimeStart = localclock::fromDate(QDate(2025, 1, 2)) + 3 * 3600;
  dbs.stats.LongestUptimeEnd = dbs.stats.LongestUptimeStart + 7200;
  const QStringList lines = MiscStatsLines(dbs.miscFile(), dbs.stats, dbs.now);
  const QStringList expected = {"Current session uptime: 1h 1m 1s",
                                "Current session transfer: 2.500 MB",
                                "Current session collections downloaded: 3",
                                "Current session number of RSS allowed items: 4",
                                "Current session number of RSS denied items: 5",
                                "",
                                "Total Zendrik startups: 1",
                                "Total Zendrik uptime: 1d 1h 1m 1s",
                                "Total transfer: 3.000 MB",
                                "Total collections downloaded: 13",
                                "Total number of RSS allowed items: 24",
                                "Total number of RSS denied items: 35",
                                "",
                                "Longest Zendrik uptime: 2h",
                                " session start: 2025-01-02 03:00:00",
                                " session end: 2025-01-02 05:00:00"};
  EXPECT_EQ(lines, expected);

  // The counters in memory are unchanged, so the exception shows that the file itself is read on
  // this call.
  StatsDatabases::overwrite(dbs.miscFile(), "not a database at all, not even close to one");
  EXPECT_THROW(MiscStatsLines(dbs.miscFile(), dbs.stats, dbs.now), SqliteError);
}
