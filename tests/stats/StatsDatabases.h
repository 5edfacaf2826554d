#pragma once

// The three statistics databases in a temporary misc folder, made by the real
// recorder on a clock the test sets, and quick ways to fill them with days of
// rows (one transaction, so a month of minutes takes no time).
#include "LocalSecondsClock.h"
#include "stats/LocalClockDates.h"
#include "stats/SqliteDatabase.h"
#include "stats/StatsRecorder.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <ostream>

// Readable QStrings in the failure messages.
inline void PrintTo(const QString &text, std::ostream *out) {
  *out << '"' << text.toStdString() << '"';
}

class StatsDatabases {
public:
  StatsDatabases() : recorder(dir.path(), stats, clock) {
    recorder.setErrorBox([this](const QString &text) { boxes << text; });
    recorder.ResetSessionStats();
    recorder.OpenDatabasesAtStart(0);
    recorder.waitForWrites(); // the start is counted on the writer thread
  }

  QString file(const QString &name) const { return recorder.path(name); }
  QString speedFile() const { return file(StatsRecorder::SpeedHistoryFile); }
  QString historyFile() const { return file(StatsRecorder::DownloadHistoryFile); }
  QString miscFile() const { return file(StatsRecorder::MiscStatFile); }

  // One by_minute row a minute (at second `second`) from `from` up to before
  // `to`; the bytes of the row come from `bytes(date)`, the speed is bytes/60.
  template <typename Bytes>
  std::map<qint64, qint64> fillMinutes(qint64 from, qint64 to, int second, Bytes bytes) {
    std::map<qint64, qint64> rows;
    SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
    db.begin();
    for (qint64 minute = from - from % 60; minute < to; minute += 60) {
      const qint64 date = minute + second;
      if (date < from || date >= to) {
        continue;
      }
      const qint64 b = bytes(date);
      db.prepare(QStringLiteral("INSERT INTO by_minute (date, speed, bytes) VALUES (?, ?, ?);"))
          .bind(1, date)
          .bind(2, b / 60)
          .bind(3, b)
          .step();
      rows[date] = b;
    }
    db.commit();
    return rows;
  }

  void addHistory(const QString &name, qint64 date) {
    now = date;
    recorder.AddDownloadHistoryRecord(name);
    recorder.waitForWrites();
  }

  // "date|bytes" rows of a table, oldest first.
  std::map<qint64, qint64> table(const QString &name) {
    std::map<qint64, qint64> rows;
    SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
    SqliteStatement select =
        db.prepare(QStringLiteral("SELECT date, bytes FROM %1 ORDER BY date;").arg(name));
    while (select.step()) {
      rows[select.columnInt64(0)] += select.columnInt64(1);
    }
    return rows;
  }

  qint64 rowCount(const QString &name) {
    SqliteDatabase db(speedFile(), SqliteDatabase::OpenMode::ExistingOnly);
    SqliteStatement count = db.prepare(QStringLiteral("SELECT count(*) FROM %1;").arg(name));
    return count.step() ? count.columnInt64(0) : -1;
  }

  // Replaces a database file by other bytes.
  static void overwrite(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
  }

  // Cuts a database file to its first bytes.
  static void truncate(const QString &path, qint64 size) { QFile::resize(path, size); }

  QTemporaryDir dir;
  TSessionStats stats;
  qint64 now = localclock::fromDate(QDate(2026, 3, 10)) + 10 * 3600 + 30 * 60 + 15;
  LocalSecondsClock clock{now};
  StatsRecorder recorder;
  QStringList boxes;
};
