#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The reading side of speed_history.zdk: the roll-up of the per-minute rows
// into hours and days, the deletion of rows older than the kept days, and the
// figures the statistics charts show. Each call opens its own connection and
// closes it again. Times are local-clock Unix times (TSessionStats.h).
class SpeedHistory {
public:
  explicit SpeedHistory(const QString &fileName) : m_fileName(fileName) {}

  // The kept days of the conf table (35 and 100 when it has no row).
  struct Retention {
    qint64 SpeedgraphDays = 35;
    qint64 DailyDetailedDays = 100;
  };
  // Throws SqliteError.
  Retention LoadRetention() const;

  // Every ended hour not yet in by_hour is summed from by_minute, every ended
  // day not yet in by_day from by_hour, each level in one transaction whose
  // lower bound is read inside it: a level is done whole or not at all, so
  // no minute or hour is ever counted twice, even after a crash in the
  // middle. A level that fails stops the levels and the deletions that build
  // on it, so rows that were never rolled up are never deleted. Never
  // throws: the failures are returned (empty when all went well).
  QStringList RollUpSpeedHistory(qint64 now, const Retention &retention);

  // Called after each row the roll-up inserts (tests stop a roll-up midway).
  void setAfterInsert(std::function<void()> hook) { m_afterInsert = std::move(hook); }

  // The day's speed per minute in KB/s, 1440 points. Throws SqliteError.
  QVector<qint64> speedPoints(qint64 dayStart) const;

  // Bars in MB and the total in KB of a day (24 hours) or a month (one bar
  // per day). The hour (or day) still running is read from by_minute, as it
  // is not rolled up yet. Throws SqliteError.
  struct Transfer {
    QVector<qint64> BarsMB;
    qint64 TotalKB = 0;
  };
  Transfer dailyTransfer(qint64 dayStart, qint64 now) const;
  Transfer monthlyTransfer(qint64 monthStart, qint64 nextMonthStart, qint64 now) const;

  // The oldest day of by_day, or the start of today when it is empty.
  qint64 firstDay(qint64 now) const;

  static constexpr int MinutesPerDay = 1440;

private:
  void rollUpLevel(const QString &maxSql, qint64 span, qint64 upTo, const QString &selectSql,
                   const QString &insertSql);

  QString m_fileName;
  std::function<void()> m_afterInsert;
};
