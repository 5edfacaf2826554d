#include "stats/SpeedHistory.h"

#include "StatsDatabases.h"
#include "support/TestWaits.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace localclock;

namespace {

// The hour and day sums the roll-up must make of minute rows: every hour
// that ended before `now`, and every day that ended before `now`.
struct Expected {
  std::map<qint64, qint64> hours;
  std::map<qint64, qint64> days;
};

Expected expectedSums(const std::map<qint64, qint64> &minutes, qint64 now) {
  Expected e;
  for (const auto &[date, bytes] : minutes) {
    if (startOfHour(date) < startOfHour(now)) {
      e.hours[startOfHour(date)] += bytes;
    }
  }
  for (const auto &[hour, bytes] : e.hours) {
    if (startOfDay(hour) < startOfDay(now)) {
      e.days[startOfDay(hour)] += bytes;
    }
  }
  return e;
}

qint64 varied(qint64 date) {
  return (date / 60) % 997 * 1013 + 1;
}

class RollUp : public ::testing::Test, public StatsDatabases {
protected:
  SpeedHistory history{speedFile()};
  SpeedHistory::Retention retention;
};

} // namespace

// Four days of minutes up to 10:30 of the fourth day: every ended hour and
// day appears once with its sum; the running hour and today stay in
// by_minute. Run again in the same hour, nothing changes; an hour later the
// hour that ended is added, once.
TEST_F(RollUp, MakesEachEndedHourAndDayExactlyOnce) {
  const qint64 from = startOfDay(now) - 3 * SecondsPerDay;
  std::map<qint64, qint64> minutes = fillMinutes(from, now, 30, varied);
  ASSERT_GT(minutes.size(), 4000u);

  EXPECT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());
  const Expected first = expectedSums(minutes, now);
  EXPECT_EQ(first.hours.size(), 3u * 24 + 10);
  EXPECT_EQ(first.days.size(), 3u);
  EXPECT_EQ(table("by_hour"), first.hours);
  EXPECT_EQ(table("by_day"), first.days);
  EXPECT_EQ(rowCount("by_minute"), qint64(minutes.size())); // nothing is old enough to go

  EXPECT_TRUE(history.RollUpSpeedHistory(now + 1200, retention).isEmpty());
  EXPECT_EQ(table("by_hour"), first.hours);
  EXPECT_EQ(table("by_day"), first.days);

  const qint64 later = now + SecondsPerHour;
  minutes.merge(fillMinutes(now, later, 30, varied));
  EXPECT_TRUE(history.RollUpSpeedHistory(later, retention).isEmpty());
  const Expected second = expectedSums(minutes, later);
  EXPECT_EQ(second.hours.size(), first.hours.size() + 1);
  EXPECT_EQ(table("by_hour"), second.hours);
  EXPECT_EQ(table("by_day"), second.days);

  // The next day rolls up yesterday from its hours.
  const qint64 tomorrow = startOfDay(now) + SecondsPerDay + 60;
  minutes.merge(fillMinutes(later, tomorrow, 30, varied));
  EXPECT_TRUE(history.RollUpSpeedHistory(tomorrow, retention).isEmpty());
  const Expected third = expectedSums(minutes, tomorrow);
  EXPECT_EQ(third.days.size(), 4u);
  EXPECT_EQ(table("by_day"), third.days);
  EXPECT_EQ(table("by_hour"), third.hours);
}

// Minute rows dated at the first second of an hour and at its last belong to
// that hour; a row at the very start of the running hour is not rolled up.
TEST_F(RollUp, HourBoundsTakeTheFirstAndLastSecondOfTheHour) {
  const qint64 hour = startOfHour(now) - SecondsPerHour;
  SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
  for (const auto &[date, bytes] : std::map<qint64, qint64>{
           {hour, 1}, {hour + 3599, 2}, {startOfHour(now), 4}, {hour - 1, 8}}) {
    db.prepare("INSERT INTO by_minute (date, speed, bytes) VALUES (?, 0, ?);")
        .bind(1, date)
        .bind(2, bytes)
        .step();
  }
  EXPECT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());
  const std::map<qint64, qint64> hours = {{hour - SecondsPerHour, 8}, {hour, 3}};
  EXPECT_EQ(table("by_hour"), hours);
}

// Rows older than the kept days are deleted only after they were rolled up:
// the minutes of 40 days ago are gone from by_minute but counted in their
// hour and day; the hours of 120 days ago are gone from by_hour but counted
// in their day.
TEST_F(RollUp, DeletesOldRowsOnlyAfterRollingThemUp) {
  const qint64 old = startOfDay(now) - 40 * SecondsPerDay + 5 * SecondsPerHour;
  const qint64 older = startOfDay(now) - 120 * SecondsPerDay + 7 * SecondsPerHour;
  std::map<qint64, qint64> minutes = fillMinutes(old, old + 600, 0, varied);
  minutes.merge(fillMinutes(older, older + 600, 0, varied));
  minutes.merge(fillMinutes(now - 600, now, 0, varied));
  EXPECT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());
  const Expected e = expectedSums(minutes, now);
  EXPECT_EQ(table("by_day"), e.days);
  EXPECT_EQ(table("by_hour"), (std::map<qint64, qint64>{{old, e.hours.at(old)}}));
  EXPECT_EQ(rowCount("by_minute"), 10);
}

// A roll-up stopped midway by a fault, or killed with the process, leaves
// nothing of its level behind; the next one makes every row, once.
TEST_F(RollUp, StoppedOrKilledMidwayCountsNothingTwice) {
  const qint64 from = startOfDay(now) - 2 * SecondsPerDay;
  const std::map<qint64, qint64> minutes = fillMinutes(from, now, 59, varied);
  const Expected e = expectedSums(minutes, now);
  const int hourRows = int(e.hours.size());

  struct Case {
    const char *what;
    int stopAfter; // inserts before the fault
    bool kill;
  };
  const Case cases[] = {{"fault in the hours", 5, false},
                        {"fault in the days", hourRows + 1, false},
                        {"killed in the hours", 7, true},
                        {"killed in the days", hourRows + 1, true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    {
      SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
      db.exec("DELETE FROM by_hour;");
      db.exec("DELETE FROM by_day;");
    }
    int inserted = 0;
    SpeedHistory stopping(speedFile());
    stopping.setAfterInsert([&] {
      if (++inserted == c.stopAfter) {
        if (c.kill) {
          ::_exit(3); // no rollback, no clean-up: the journal is left as it was
        }
        throw SqliteError(QStringLiteral("injected fault"));
      }
    });
    if (c.kill) {
      EXPECT_EXIT(stopping.RollUpSpeedHistory(now, retention), ::testing::ExitedWithCode(3), "");
    } else {
      EXPECT_EQ(stopping.RollUpSpeedHistory(now, retention).size(), 1);
    }
    // A stop in the days keeps the hours, which were committed before.
    const bool inDays = c.stopAfter > hourRows;
    const std::map<qint64, qint64> none;
    EXPECT_EQ(table("by_hour"), inDays ? e.hours : none);
    EXPECT_TRUE(table("by_day").empty());

    EXPECT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());
    EXPECT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());
    EXPECT_EQ(table("by_hour"), e.hours);
    EXPECT_EQ(table("by_day"), e.days);
  }
}

// A damaged or locked file makes the roll-up report its failure within the
// retries of the SQLite layer; nothing is deleted, and once the file is free
// again the roll-up catches up.
TEST_F(RollUp, LockedOrDamagedFileReportsAndReturnsQuickly) {
  const std::map<qint64, qint64> minutes =
      fillMinutes(startOfDay(now) - SecondsPerDay, now, 10, varied);
  sqlite3 *holder = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(speedFile()), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
  QElapsedTimer clock;
  clock.start();
  const QStringList failures = history.RollUpSpeedHistory(now, retention);
  EXPECT_LT(clock.elapsed(), testWaitMs(2000));
  ASSERT_EQ(failures.size(), 2); // the hours and the days each report; no delete is tried
  for (const QString &failure : failures) {
    EXPECT_TRUE(failure.contains("locked")) << qPrintable(failure);
  }
  sqlite3_exec(holder, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_TRUE(table("by_hour").empty());
  EXPECT_EQ(rowCount("by_minute"), qint64(minutes.size()));
  EXPECT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());
  EXPECT_EQ(table("by_hour"), expectedSums(minutes, now).hours);

  for (const QByteArray &bytes : {QByteArray(4096, 'x'), QByteArray("SQLite format 3")}) {
    overwrite(speedFile(), bytes);
    EXPECT_EQ(history.RollUpSpeedHistory(now, retention).size(), 2);
    EXPECT_THROW(history.speedPoints(startOfDay(now)), SqliteError);
    EXPECT_THROW(history.LoadRetention(), SqliteError);
  }
}

// A failing hour step does not keep the day step from running: yesterday's
// hours, rolled up earlier, still make their day, and the hours counted in
// days may go. The minute rows stay while their step fails, however old.
TEST_F(RollUp, AFailingHourStepLeavesTheDayStepToRun) {
  const qint64 yesterday = startOfDay(now) - SecondsPerDay;
  const qint64 old = startOfDay(now) - 40 * SecondsPerDay;
  {
    SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
    const auto insert = [&db](const char *table, qint64 date, qint64 bytes) {
      db.prepare(QStringLiteral("INSERT INTO %1 (date, bytes) VALUES (?, ?);")
                     .arg(QString::fromLatin1(table)))
          .bind(1, date)
          .bind(2, bytes)
          .step();
    };
    insert("by_hour", old, 5); // counted in its day already
    insert("by_day", old, 5);
    insert("by_hour", yesterday, 100);
    insert("by_hour", yesterday + SecondsPerHour, 20);
    db.exec("CREATE TRIGGER refuse_hours BEFORE INSERT ON by_hour "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
  }
  const std::map<qint64, qint64> oldMinutes = fillMinutes(old, old + 600, 0, varied);
  const std::map<qint64, qint64> todays = fillMinutes(startOfDay(now), now, 0, varied);
  retention.DailyDetailedDays = 30;
  const QStringList failures = history.RollUpSpeedHistory(now, retention);
  ASSERT_EQ(failures.size(), 1);
  EXPECT_TRUE(failures.first().contains("refused")) << qPrintable(failures.first());
  EXPECT_EQ(table("by_day"), (std::map<qint64, qint64>{{old, 5}, {yesterday, 120}}));
  EXPECT_EQ(table("by_hour"),
            (std::map<qint64, qint64>{{yesterday, 100}, {yesterday + SecondsPerHour, 20}}));
  EXPECT_EQ(rowCount("by_minute"), qint64(oldMinutes.size() + todays.size()));
}

TEST_F(RollUp, RetentionComesFromTheConfTable) {
  EXPECT_EQ(history.LoadRetention().SpeedgraphDays, 35);
  EXPECT_EQ(history.LoadRetention().DailyDetailedDays, 100);
  SqliteDatabase(speedFile(), SqliteDatabase::OpenMode::ExistingOnly).exec("DELETE FROM conf;");
  EXPECT_EQ(history.LoadRetention().SpeedgraphDays, 35);
  SqliteDatabase(speedFile(), SqliteDatabase::OpenMode::ExistingOnly)
      .exec("INSERT INTO conf VALUES (1, 3, 4);");
  EXPECT_EQ(history.LoadRetention().SpeedgraphDays, 3);
  EXPECT_EQ(history.LoadRetention().DailyDetailedDays, 4);
}

// Rows written at 10:00:59 and 10:02:00 fill the points of 10:00, 10:01 and
// 10:02; the speed is shown in KB/s.
TEST_F(RollUp, SpeedPointsFillTheMinuteSkippedAfterSecond59) {
  const qint64 day = startOfDay(now);
  SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
  for (const auto &[date, speed] : std::map<qint64, qint64>{{day + 10 * 3600 + 59, 5000},
                                                            {day + 10 * 3600 + 120, 7999},
                                                            {day + 12 * 3600 + 30, 3000},
                                                            {day + 86400 + 30, 9000},
                                                            {day - 30, 9000}}) {
    db.prepare("INSERT INTO by_minute (date, speed, bytes) VALUES (?, ?, 1);")
        .bind(1, date)
        .bind(2, speed)
        .step();
  }
  const QVector<qint64> points = history.speedPoints(day);
  ASSERT_EQ(points.size(), 1440);
  EXPECT_EQ(points[600], 5);
  EXPECT_EQ(points[601], 7);
  EXPECT_EQ(points[602], 7);
  EXPECT_EQ(points[720], 3);
  qint64 sum = 0;
  for (qint64 p : points) {
    sum += p;
  }
  EXPECT_EQ(sum, 5 + 7 + 7 + 3);
}

// Today's chart shows the ended hours from by_hour and the running hour from
// by_minute; a by_hour row of the running hour counts as a bar but not in
// the total. The month shows its ended days and today from by_minute.
TEST_F(RollUp, TransferChartsTakeTheRunningHourAndDayFromTheMinutes) {
  const std::map<qint64, qint64> minutes =
      fillMinutes(startOfDay(now) - 2 * SecondsPerDay, now, 30, [](qint64) { return 100'000; });
  ASSERT_TRUE(history.RollUpSpeedHistory(now, retention).isEmpty());

  const SpeedHistory::Transfer today = history.dailyTransfer(startOfDay(now), now);
  ASSERT_EQ(today.BarsMB.size(), 24);
  EXPECT_EQ(today.BarsMB[0], 6);  // 60 rows of 100 kB
  EXPECT_EQ(today.BarsMB[10], 3); // 10:00:30 .. 10:29:30
  EXPECT_EQ(today.BarsMB[11], 0);
  EXPECT_EQ(today.TotalKB, (10 * 60 + 30) * 100);

  const SpeedHistory::Transfer yesterday =
      history.dailyTransfer(startOfDay(now) - SecondsPerDay, now);
  EXPECT_EQ(yesterday.BarsMB[23], 6);
  EXPECT_EQ(yesterday.TotalKB, 1440 * 100);

  const QDate date = dateOf(now);
  const SpeedHistory::Transfer month =
      history.monthlyTransfer(startOfMonth(date), startOfNextMonth(date), now);
  ASSERT_EQ(month.BarsMB.size(), 31);
  EXPECT_EQ(month.BarsMB[7], 144); // the 8th
  EXPECT_EQ(month.BarsMB[8], 144);
  EXPECT_EQ(month.BarsMB[9], 63); // today until 10:30
  EXPECT_EQ(month.BarsMB[10], 0);
  EXPECT_EQ(month.TotalKB, (2 * 1440 + 10 * 60 + 30) * 100);
  EXPECT_EQ(history.firstDay(now), startOfDay(now) - 2 * SecondsPerDay);
}
