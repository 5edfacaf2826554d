/*
 * Turns the per-minute transfer rows into hour and day sums, deletes minute and hour rows past the
 * kept days, and reads speeds and sums back as chart points and bars. RollUpSpeedHistory sums
 * minutes into hours, then hours into days, through rollUpLevel. The bar readers take finished
 * periods from the coarser table and the running one from by_minute, both through addSums. The SQL
 * formats dates as UTC, which gives local hours and days because the stored times are local-clock
 * times.
 */
#include "stats/SpeedHistory.h"

#include "stats/LocalClockDates.h"
#include "stats/SqliteDatabase.h"

#include <functional>

using namespace localclock;

namespace {

using OpenMode = SqliteDatabase::OpenMode;

// Rows of "key, sum(bytes)" between two times, into bars (key - base) in MB
// and the total in KB; the row of `skipKey` is left out of the total (it is
// counted from the finer table instead).
void addSums(SqliteDatabase &db, const QString &sql, qint64 from, qint64 to, int base, int skipKey,
             SpeedHistory::Transfer &transfer) {
  SqliteStatement rows = db.prepare(sql);
  rows.bind(1, from).bind(2, to);
  while (rows.step()) {
    const int key = int(rows.columnInt64(0));
    const qint64 bytes = rows.columnInt64(1);
    const int bar = key - base;
    if (bar < 0 || bar >= transfer.BarsMB.size()) {
      continue;
    }
    // The bar is set, not added to, so a second call for the same key replaces it, while the total
    // grows with each call. Both divisions round down per row: 2,500,000 bytes give a bar of 2 and
    // add 2500 to the total.
    transfer.BarsMB[bar] = bytes / 1'000'000;
    if (key != skipKey) {
      transfer.TotalKB += bytes / 1000;
    }
  }
}

} // namespace

SpeedHistory::Retention SpeedHistory::LoadRetention() const {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  SqliteStatement conf =
      db.prepare(QStringLiteral("SELECT speedgraph_days, dailydetailedtransfer_days FROM conf;"));
  Retention retention;
  if (conf.step()) {
    retention.SpeedgraphDays = conf.columnInt64(0);
    retention.DailyDetailedDays = conf.columnInt64(1);
  }
  return retention;
}

void SpeedHistory::rollUpLevel(const QString &maxSql, qint64 span, qint64 upTo,
                               const QString &selectSql, const QString &insertSql) {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  // IMMEDIATE: the bound read below stays true until the commit, whoever
  // else opens the file.
  db.exec(QStringLiteral("BEGIN IMMEDIATE TRANSACTION;"));
  try {
    SqliteStatement newest = db.prepare(maxSql);
    // max() over an empty table still gives a row, holding NULL, which reads as 0. The select
    // takes dates greater than this bound, so it starts one span after the newest sum: a newest
    // hour of 7200 gives 7200 + 3600 - 1 = 10799, and the first minute taken is 10800.
    const qint64 from = (newest.step() ? newest.columnInt64(0) : 0) + span - 1;
    SqliteStatement sums = db.prepare(selectSql);
    sums.bind(1, from).bind(2, upTo);
    while (sums.step()) {
      SqliteStatement row = db.prepare(insertSql);
      row.bind(1, sums.columnInt64(0)).bind(2, sums.columnInt64(1));
      row.step();
      if (m_afterInsert) {
        m_afterInsert();
      }
    }
    db.commit();
  } catch (const SqliteError &) {
    db.rollback();
    throw;
  }
}

QStringList SpeedHistory::RollUpSpeedHistory(qint64 now, const Retention &retention) {
  const qint64 today = startOfDay(now);
  QStringList failures;
  // Each step on its own: a failing one is reported, and the next runs all
  // the same (the days are made of the hours there are). Old rows are only
  // deleted after the step that counts them went through, so no minute or
  // hour is lost uncounted.
  const auto step = [&failures](const std::function<void()> &run) {
    try {
      run();
      return true;
    } catch (const SqliteError &e) {
      failures << QString::fromStdString(e.what());
      return false;
    }
  };
  // The running hour is left out: at 14:20 the sums stop before 14:00. This step comes first
  // because the day step reads by_hour, including the hours added here.
  const bool hours = step([&] {
    rollUpLevel(QStringLiteral("SELECT max(date) FROM by_hour;"), SecondsPerHour, startOfHour(now),
                QStringLiteral("SELECT STRFTIME('%s',STRFTIME('%Y-%m-%d %H:00:00', "
                               "DATETIME(date, 'unixepoch'))),sum(bytes) FROM by_minute WHERE ( "
                               "date>? AND date<? ) GROUP BY STRFTIME('%Y-%m-%d %H', "
                               "DATETIME(date, 'unixepoch'))"),
                QStringLiteral("INSERT INTO by_hour (date, bytes) VALUES (?,?);"));
  });
  const bool days = step([&] {
    rollUpLevel(QStringLiteral("SELECT max(date) FROM by_day;"), SecondsPerDay, today,
                QStringLiteral("SELECT STRFTIME('%s',STRFTIME('%Y-%m-%d 00:00:00', "
                               "DATETIME(date, 'unixepoch'))),sum(bytes) FROM by_hour WHERE ( "
                               "date>? AND date<? ) GROUP BY STRFTIME('%Y-%m-%d', "
                               "DATETIME(date, 'unixepoch'))"),
                QStringLiteral("INSERT INTO by_day (date, bytes) VALUES (?,?);"));
  });
  const auto deleteBefore = [&](const char *table, qint64 before) {
    step([&] {
      // The temporaries end in reverse order, so the statement is finalized before its connection
      // closes. The table name goes in through arg() because SQLite has no parameters for table
      // names.
      SqliteDatabase(m_fileName, OpenMode::ExistingOnly)
          .prepare(QStringLiteral("DELETE FROM %1 WHERE date<?").arg(QLatin1String(table)))
          .bind(1, before)
          .step();
    });
  };
  if (hours) {
    // With 35 days kept, rows from midnight 35 days before today stay; today's minutes, which the
    // charts read directly, are among them.
    deleteBefore("by_minute", today - retention.SpeedgraphDays * SecondsPerDay);
  }
  if (days) {
    deleteBefore("by_hour", today - retention.DailyDetailedDays * SecondsPerDay);
  }
  return failures;
}

QVector<qint64> SpeedHistory::speedPoints(qint64 dayStart) const {
  QVector<qint64> points(MinutesPerDay, 0);
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  SqliteStatement rows =
      db.prepare(QStringLiteral("SELECT date,speed from by_minute WHERE (date>=? AND date<?);"));
  rows.bind(1, dayStart).bind(2, dayStart + SecondsPerDay);
  qint64 previous = 0;
  while (rows.step()) {
    const qint64 date = rows.columnInt64(0);
    const qint64 kb = rows.columnInt64(1) / 1000;
    // A row written at second 59 and the next at second 0 of the minute after
    // next: the skipped minute shows the later speed too.
    if (date - previous == 61 && (previous + 1) % 60 == 0) {
      // With dayStart 0, rows at 119 and 180 are 61 apart: (180 - 1) / 60 = 2 is the skipped
      // minute, and 180 / 60 = 3 is the row's own.
      const qint64 skipped = (date - dayStart - 1) / 60;
      if (skipped >= 0 && skipped < MinutesPerDay) {
        points[skipped] = kb;
      }
    }
    const qint64 minute = (date - dayStart) / 60;
    if (minute >= 0 && minute < MinutesPerDay) {
      points[minute] = kb;
    }
    previous = date;
  }
  return points;
}

SpeedHistory::Transfer SpeedHistory::dailyTransfer(qint64 dayStart, qint64 now) const {
  Transfer transfer;
  transfer.BarsMB.fill(0, 24);
  const bool isToday = startOfDay(now) == dayStart;
  // -1 matches no key, so for a past day each by_hour row counts towards the total.
  const int currentHour = isToday ? hourOf(now) : -1;
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  addSums(db,
          QStringLiteral("SELECT STRFTIME('%H', DATETIME(date, 'unixepoch')),sum(bytes) from "
                         "by_hour WHERE (date>=? AND date<?) GROUP BY STRFTIME('%Y-%m-%d %H', "
                         "DATETIME(date, 'unixepoch'));"),
          dayStart, dayStart + SecondsPerDay, 0, currentHour, transfer);
  if (isToday) {
    // Runs after the by_hour pass so that its figure is the one left in the running hour's bar;
    // the window is that one hour, as the earlier ones come from by_hour.
    addSums(db,
            QStringLiteral("SELECT STRFTIME('%H', DATETIME(date, 'unixepoch')),sum(bytes) from "
                           "by_minute WHERE (date>=? AND date<?) GROUP BY STRFTIME('%Y-%m-%d "
                           "%H', DATETIME(date, 'unixepoch'));"),
            startOfHour(now), startOfHour(now) + SecondsPerHour, 0, -1, transfer);
  }
  return transfer;
}

SpeedHistory::Transfer SpeedHistory::monthlyTransfer(qint64 monthStart, qint64 nextMonthStart,
                                                     qint64 now) const {
  Transfer transfer;
  // One bar per day, 28 for a February of 28 days; the base of 1 below puts day 1 into bar 0.
  transfer.BarsMB.fill(0, int((nextMonthStart - monthStart) / SecondsPerDay));
  const qint64 today = startOfDay(now);
  const bool isCurrentMonth = today >= monthStart && today < nextMonthStart;
  const int currentDay = isCurrentMonth ? dateOf(today).day() : -1;
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  addSums(db,
          QStringLiteral("SELECT STRFTIME('%d', DATETIME(date, 'unixepoch')),sum(bytes) from "
                         "by_day WHERE (date>=? AND date<?) GROUP BY STRFTIME('%Y-%m-%d', "
                         "DATETIME(date, 'unixepoch'));"),
          monthStart, nextMonthStart, 1, currentDay, transfer);
  if (isCurrentMonth) {
    // The roll-up fills by_day with ended days only, so all of today is summed from the minutes.
    addSums(db,
            QStringLiteral("SELECT STRFTIME('%d', DATETIME(date, 'unixepoch')),sum(bytes) from "
                           "by_minute WHERE (date>=? AND date<?) GROUP BY STRFTIME('%Y-%m-%d', "
                           "DATETIME(date, 'unixepoch'));"),
            today, today + SecondsPerDay, 1, -1, transfer);
  }
  return transfer;
}

qint64 SpeedHistory::firstDay(qint64 now) const {
  SqliteDatabase db(m_fileName, OpenMode::ExistingOnly);
  SqliteStatement oldest = db.prepare(QStringLiteral("SELECT min(date) FROM by_day;"));
  // min() over an empty by_day gives NULL, read as 0, which here means no day.
  if (oldest.step() && oldest.columnInt64(0) != 0) {
    return startOfDay(oldest.columnInt64(0));
  }
  return startOfDay(now);
}
