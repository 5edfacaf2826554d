/*
 * Builds the text lines of the statistics report from the running session's figures and the totals
 * kept in the same TSessionStats, while the startup count comes from the database. Session lines
 * come first, then the totals with the session added, then the longest uptime; empty strings
 * separate the three blocks.
 */
#include "stats/MiscStatsReport.h"

#include "foundation/LangConsts.h"
#include "foundation/TextFormat.h"
#include "stats/LocalClockDates.h"
#include "stats/SqliteDatabase.h"
#include "stats/StatsFormats.h"

namespace {

QString line(LangConst key, const QString &value) {
  return FormatText(LangText(key), {value});
}

// A time of 0 is none: no longest session is stored before the first run
// has saved its totals, and 1970-01-01 would be no date of this program.
QString stamp(qint64 time) {
  if (time == 0) {
    return QStringLiteral("-");
  }
  return localclock::toDateTime(time).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// The caller supplies now in the same clock as stats.StartTime, since the two are subtracted. A
// main table without a row gives an empty list, not lines of zeros.
QStringList MiscStatsLines(const QString &miscStatFile, const TSessionStats &stats, qint64 now) {
  SqliteDatabase db(miscStatFile, SqliteDatabase::OpenMode::ExistingOnly);
  SqliteStatement row = db.prepare(QStringLiteral(
      "SELECT total_uptime, total_collections_nr, total_downloaded_kbytes, total_rss_allowed_nr, "
      "total_rss_denied_nr,total_zendrik_startups, longest_uptime, longest_uptime_date_start, "
      "longest_uptime_date_end FROM main;"));
  QStringList lines;
  if (!row.step()) {
    return lines;
  }
  // Columns count from 0 in the order of the SELECT list, so a change to that list must keep
  // total_zendrik_startups sixth or adapt this index.
  const qint64 startups = row.columnInt64(5);
  // A clock set back during the session would make the difference negative; it is then shown as 0.
  const qint64 session = qMax<qint64>(0, now - stats.StartTime);
  // A kilobyte is 1000 bytes here, with the rest cut off: 1999 bytes count as 1.
  const qint64 sessionKB = stats.TransferredBytes / 1000;
  using L = LangConst;
  // The order of these lines is the order of the report. Totals are summed only for display and
  // stats stays unchanged: a TotalUptime of 3600 and a session of 60 are shown as 3660 seconds'
  // worth.
  lines << line(L::stats_curr_uptime, FormatUptime(session))
        << line(L::stats_curr_transfer, FormatKBytes(sessionKB))
        << line(L::stats_curr_coll_downloaded, QString::number(stats.Collections))
        << line(L::stats_curr_rss_allowed, QString::number(stats.RSSAllowed))
        << line(L::stats_curr_rss_denied, QString::number(stats.RSSDenied)) << QString()
        << line(L::stats_total_startups, QString::number(startups))
        << line(L::stats_total_uptime, FormatUptime(stats.TotalUptime + session))
        << line(L::stats_total_transfer, FormatKBytes(stats.TotalKBytes + sessionKB))
        << line(L::stats_total_coll_downloaded,
                QString::number(stats.TotalCollections + stats.Collections))
        << line(L::stats_total_rss_allowed,
                QString::number(stats.TotalRSSAllowed + stats.RSSAllowed))
        << line(L::stats_total_rss_denied, QString::number(stats.TotalRSSDenied + stats.RSSDenied))
        << QString() << line(L::stats_longest_uptime, FormatUptime(stats.LongestUptime))
        << line(L::stats_longest_start, stamp(stats.LongestUptimeStart))
        << line(L::stats_longest_end, stamp(stats.LongestUptimeEnd));
  return lines;
}
