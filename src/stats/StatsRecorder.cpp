/*
 * Keeps the session counters and stores them, with the speed and download histories, in three
 * SQLite files. At start OpenDatabasesAtStart checks each file, recreates one without its tables
 * and loads the stored totals into m_stats. Later saves and records go through writeToDatabase,
 * which posts them to m_writer, where each job opens its own connection; checking, creating and
 * loading wait until that writer is idle. A failed job is logged and remembered for waitForWrites,
 * so callers of the saving methods see no error themselves.
 */
#include "stats/StatsRecorder.h"

#include "foundation/FileNames.h"
#include "foundation/FileOps.h"
#include "foundation/Log.h"
#include "stats/SqliteDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

using OpenMode = SqliteDatabase::OpenMode;

// Runs work in one transaction: committed when it returns, rolled back when
// it throws (and the error passed on).
void inTransaction(SqliteDatabase &db, const std::function<void()> &work) {
  db.begin();
  try {
    work();
    // Inside the try, so that a failing COMMIT is rolled back too. A work function that returns
    // early is committed as well.
    db.commit();
  } catch (const SqliteError &) {
    db.rollback();
    throw;
  }
}

QStringList requiredTables(const QString &file) {
  if (file == StatsRecorder::MiscStatFile) {
    return {QStringLiteral("conf"), QStringLiteral("main")};
  }
  if (file == StatsRecorder::SpeedHistoryFile) {
    return {QStringLiteral("conf"), QStringLiteral("by_minute"), QStringLiteral("by_hour"),
            QStringLiteral("by_day")};
  }
  // Any other name is treated as the download history. given_reports is not listed, as
  // AddDownloadHistoryRecord creates it when first needed.
  return {QStringLiteral("conf"), QStringLiteral("history")};
}

} // namespace

StatsRecorder::StatsRecorder(const QString &miscFolder, TSessionStats &stats, const Clock &clock)
    : m_miscFolder(miscFolder), m_stats(stats), m_clock(clock) {}

QString StatsRecorder::path(const QString &file) const {
  return QDir(m_miscFolder).filePath(file);
}

// Only the session's part of m_stats is cleared; the totals read from the file stay. StartTime is
// the point SaveMiscStats measures the session from.
void StatsRecorder::ResetSessionStats() {
  m_stats.StartTime = nowSeconds();
  m_stats.MinutesSinceSave = 0;
  m_stats.Collections = 0;
  m_stats.TransferredBytes = 0;
  m_stats.RSSAllowed = 0;
  m_stats.RSSDenied = 0;
}

void StatsRecorder::showError(LangConst text, const QString &detail) const {
  // The box takes the whole text in the language; the log its first line in
  // English (the log's language) and the reason.
  const QString box = LangText(text);
  transmitmsg(false,
              LangEnglish(text).section(QLatin1Char('\n'), 0, 0).trimmed() + QStringLiteral(" ") +
                  detail,
              2);
  if (m_errorBox) {
    m_errorBox(box);
  }
}

StatsRecorder::SchemaState StatsRecorder::schemaState(const QString &file) const {
  m_writer.waitUntilIdle(); // a file being written would look damaged
  if (!QFileInfo::exists(path(file))) {
    return SchemaState::Missing;
  }
  try {
    // Without the create flag, so checking never makes a file. SQLite reads the file only with the
    // first query, so one that is no database shows up in hasTable, not here.
    SqliteDatabase db(path(file), OpenMode::ExistingOnly);
    for (const QString &table : requiredTables(file)) {
      if (!db.hasTable(table)) {
        return SchemaState::Incomplete;
      }
    }
    return SchemaState::Ready;
  } catch (const SqliteError &) {
    return SchemaState::Incomplete; // not a database, or unreadable
  }
}

// A file without the full schema is what a failed creation left behind (or a
// damaged one). A file holding no table at all goes; any other is kept under a
// free name beside it, so that no data is destroyed.
bool StatsRecorder::prepareForCreation(const QString &file) const {
  const QString target = path(file);
  if (!QFileInfo::exists(target)) {
    return true;
  }
  // Stays false when the file cannot be read, so an unreadable file is moved aside and not
  // removed.
  bool empty = false;
  // The connection and the statement end with this block: on Windows a file SQLite holds open
  // cannot be removed or renamed.
  try {
    SqliteDatabase db(target, OpenMode::ExistingOnly);
    SqliteStatement count = db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master;"));
    empty = count.step() && count.columnInt64(0) == 0;
  } catch (const SqliteError &) {
  }
  if (empty) {
    return QFile::remove(target);
  }
  const QString aside = target + QStringLiteral(".damaged");
  RenameIfExists(aside);
  QString error;
  if (!renameNoReplace(target, aside, &error)) {
    transmitmsg(false,
                QStringLiteral("Could not move aside ") + target + QStringLiteral(": ") + error, 2);
    return false;
  }
  transmitmsg(false, QStringLiteral("Damaged statistics database moved to ") + aside, 2);
  return true;
}

bool StatsRecorder::createDatabase(const QString &file, const QStringList &statements,
                                   const std::function<void(SqliteDatabase &)> &firstRows,
                                   LangConst errorText) {
  m_writer.waitUntilIdle();
  if (!prepareForCreation(file)) {
    showError(errorText, path(file));
    return false;
  }
  try {
    SqliteDatabase db(path(file), OpenMode::CreateIfMissing);
    // Tables and first rows share one transaction, so a failure leaves a file without any table,
    // which prepareForCreation removes at the next attempt.
    inTransaction(db, [&] {
      for (const QString &sql : statements) {
        db.exec(sql);
      }
      firstRows(db);
    });
    return true;
  } catch (const SqliteError &e) {
    showError(errorText, QString::fromStdString(e.what()));
    return false;
  }
}

// main gets exactly one row here; LoadMiscStats and the UPDATE statements without a WHERE depend
// on that.
bool StatsRecorder::CreateMiscStatDatabase(qint64 transferredBytes) {
  const QStringList statements = {
      QStringLiteral("CREATE TABLE conf (ver INTEGER);"),
      QStringLiteral("CREATE TABLE main (total_uptime INTEGER, total_collections_nr INTEGER, "
                     "total_downloaded_kbytes INTEGER, total_rss_allowed_nr INTEGER, "
                     "total_rss_denied_nr INTEGER,total_zendrik_startups INTEGER, longest_uptime "
                     "INTEGER, longest_uptime_date_start INTEGER, longest_uptime_date_end "
                     "INTEGER);"),
  };
  return createDatabase(
      MiscStatFile, statements,
      [transferredBytes](SqliteDatabase &db) {
        db.prepare(QStringLiteral("INSERT INTO conf (ver) VALUES (?);")).bind(1, qint64(1)).step();
        SqliteStatement row = db.prepare(QStringLiteral(
            "INSERT INTO main (total_uptime, total_collections_nr, total_downloaded_kbytes, "
            "total_rss_allowed_nr, total_rss_denied_nr,total_zendrik_startups, longest_uptime, "
            "longest_uptime_date_start, longest_uptime_date_end) VALUES (?,?,?,?,?,?,?,?,?);"));
        for (int i = 1; i <= 9; ++i) {
          // The third column is total_downloaded_kbytes: 5,432,100 bytes are stored as 5432. The
          // rest, the start count too, begin at 0.
          row.bind(i, i == 3 ? transferredBytes / 1000 : qint64(0));
        }
        row.step();
      },
      LangConst::main_errormsg2);
}

bool StatsRecorder::CreateSpeedHistoryDatabase() {
  const QStringList statements = {
      QStringLiteral("CREATE TABLE conf (ver INTEGER, speedgraph_days INTEGER, "
                     "dailydetailedtransfer_days INTEGER);"),
      QStringLiteral("CREATE TABLE by_minute (date INTEGER, speed INTEGER, bytes INTEGER);"),
      QStringLiteral("CREATE INDEX dt_by_minute ON by_minute (date ASC);"),
      QStringLiteral("CREATE TABLE by_hour (date INTEGER, bytes INTEGER);"),
      QStringLiteral("CREATE INDEX dt_by_hour ON by_hour (date ASC);"),
      QStringLiteral("CREATE TABLE by_day (date INTEGER, bytes INTEGER);"),
      QStringLiteral("CREATE INDEX dt_by_day ON by_day (date ASC);"),
  };
  return createDatabase(
      SpeedHistoryFile, statements,
      [](SqliteDatabase &db) {
        // The same 35 and 100 days as the defaults in SpeedHistory::Retention, which apply when
        // this row is missing.
        db.prepare(QStringLiteral("INSERT INTO conf (ver, speedgraph_days, "
                                  "dailydetailedtransfer_days) VALUES (?,?,?);"))
            .bind(1, qint64(1))
            .bind(2, qint64(35))
            .bind(3, qint64(100))
            .step();
      },
      LangConst::main_errormsg3);
}

bool StatsRecorder::CreateDownloadHistoryDatabase() {
  const QStringList statements = {
      QStringLiteral("CREATE TABLE conf (ver INTEGER, res_per_page INTEGER);"),
      QStringLiteral("CREATE TABLE history (Id INTEGER PRIMARY KEY AUTOINCREMENT,  Name TEXT,  "
                     "date INTEGER);"),
  };
  return createDatabase(
      DownloadHistoryFile, statements,
      [](SqliteDatabase &db) {
        db.prepare(QStringLiteral("INSERT INTO conf (ver, res_per_page) VALUES (?,50);"))
            .bind(1, qint64(1))
            .step();
      },
      LangConst::main_errormsg4);
}

// The result speaks for the reading only: the start count is queued after it, and a failure there
// shows in waitForWrites. When the read fails, the start is not counted.
bool StatsRecorder::LoadMiscStats() {
  m_writer.waitUntilIdle();
  try {
    SqliteDatabase db(path(MiscStatFile), OpenMode::ExistingOnly);
    SqliteStatement totals = db.prepare(QStringLiteral(
        "SELECT total_uptime, total_collections_nr, total_downloaded_kbytes, "
        "total_rss_allowed_nr, total_rss_denied_nr,longest_uptime, longest_uptime_date_start, "
        "longest_uptime_date_end FROM main;"));
    while (totals.step()) {
      m_stats.TotalUptime = totals.columnInt64(0);
      m_stats.TotalCollections = totals.columnInt64(1);
      m_stats.TotalKBytes = totals.columnInt64(2);
      m_stats.TotalRSSAllowed = totals.columnInt64(3);
      m_stats.TotalRSSDenied = totals.columnInt64(4);
      m_stats.LongestUptime = totals.columnInt64(5);
      m_stats.LongestUptimeStart = totals.columnInt64(6);
      m_stats.LongestUptimeEnd = totals.columnInt64(7);
    }
  } catch (const SqliteError &e) {
    showError(LangConst::main_errormsg1, QString::fromStdString(e.what()));
    return false;
  }
  // The start is counted by one statement on the writer thread: a write
  // waits for its journal's and the file's syncs, which the start-up need
  // not wait for.
  writeToDatabase(
      MiscStatFile, QStringLiteral("Statistics totals not saved: "), [](SqliteDatabase &db) {
        db.exec(QStringLiteral("UPDATE main SET total_zendrik_startups=total_zendrik_startups+1;"));
      });
  return true;
}

void StatsRecorder::writeToDatabase(const QString &file, const QString &failure,
                                    std::function<void(SqliteDatabase &)> write) {
  // The path and the failure text are copied into the job, as it can run after this returns; it
  // also uses this object, which must outlive it.
  m_writer.post([this, target = path(file), failure, write = std::move(write)] {
    try {
      SqliteDatabase db(target, OpenMode::ExistingOnly);
      write(db);
    } catch (const SqliteError &e) {
      transmitmsg(false, failure + QString::fromStdString(e.what()), 2);
      m_writeFailed = true;
    }
  });
}

bool StatsRecorder::waitForWrites() const {
  m_writer.waitUntilIdle();
  // Reads and clears the flag in one step, so a failure is reported to one call only. The wait
  // comes first, because a job still running could set it.
  return !m_writeFailed.exchange(false);
}

// Writes whole values, the totals as loaded plus the session so far, so saving again does not
// count anything twice: with 1000 s loaded, saves after 60 s and 120 s write 1060 and then 1120.
// LoadMiscStats must have filled the totals first, and nothing here changes them.
void StatsRecorder::SaveMiscStats() {
  const qint64 now = nowSeconds();
  // A clock set back never makes the session negative, so the totals never
  // shrink below what was stored.
  const qint64 session = qMax<qint64>(0, now - m_stats.StartTime);
  const qint64 uptime = m_stats.TotalUptime + session;
  const qint64 collections = m_stats.TotalCollections + m_stats.Collections;
  const qint64 kbytes = m_stats.TotalKBytes + m_stats.TransferredBytes / 1000;
  const qint64 rssAllowed = m_stats.TotalRSSAllowed + m_stats.RSSAllowed;
  const qint64 rssDenied = m_stats.TotalRSSDenied + m_stats.RSSDenied;
  // Compared with the longest time as loaded, so once this session has passed it, a later save of
  // the still growing session stores its new length.
  const bool longest = session > m_stats.LongestUptime;
  const qint64 start = m_stats.StartTime;
  // The job captures the figures worked out above and does not read m_stats, which may have
  // changed by the time it runs.
  writeToDatabase(MiscStatFile, QStringLiteral("Statistics totals not saved: "),
                  [=](SqliteDatabase &db) {
                    db.prepare(QStringLiteral("UPDATE main SET total_uptime=?, "
                                              "total_collections_nr=?, total_downloaded_kbytes=?, "
                                              "total_rss_allowed_nr=?, total_rss_denied_nr=?;"))
                        .bind(1, uptime)
                        .bind(2, collections)
                        .bind(3, kbytes)
                        .bind(4, rssAllowed)
                        .bind(5, rssDenied)
                        .step();
                    if (longest) {
                      db.prepare(QStringLiteral("UPDATE main SET longest_uptime=?, "
                                                "longest_uptime_date_start=?, "
                                                "longest_uptime_date_end=?;"))
                          .bind(1, session)
                          .bind(2, start)
                          .bind(3, now)
                          .step();
                    }
                  });
}

// The rate is rounded to the nearest byte: adding half the divisor before dividing gives, for a
// divisor of 60, (90 + 30) / 60 = 2 rather than 1.
void StatsRecorder::AddSpeedHistoryRecord([[maybe_unused]] qint64 Speed, qint64 Bytes) {
  // Taken here and not in the job, so a waiting queue does not shift the row's time.
  const qint64 now = nowSeconds();
  // The minute's mean, not the speed shown at the tick: a download that ended
  // within the minute would otherwise be stored with speed 0.
  const qint64 meanSpeed = (Bytes + SecondsPerRow / 2) / SecondsPerRow;
  writeToDatabase(
      SpeedHistoryFile, QStringLiteral("Speed history row not saved: "), [=](SqliteDatabase &db) {
        db.prepare(QStringLiteral("INSERT INTO by_minute (date, speed, bytes) VALUES (?, ?, ?);"))
            .bind(1, now)
            .bind(2, meanSpeed)
            .bind(3, Bytes)
            .step();
      });
}

// With a key, a report is entered once: the first call inserts the key, changes() gives 1 and the
// history row follows; a second call with that key gets 0 and adds nothing. An empty key adds a
// row each time.
void StatsRecorder::AddDownloadHistoryRecord(const QString &Name, const QString &reportKey) {
  const qint64 now = nowSeconds();
  writeToDatabase(
      DownloadHistoryFile, QStringLiteral("Download history row not saved: "),
      [=](SqliteDatabase &db) {
        if (!reportKey.isEmpty()) {
          // Added to files made before reports had keys; older
          // readers never look at it.
          db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS given_reports "
                                 "(report TEXT PRIMARY KEY);"));
        }
        // Key and row are committed together; a key stored without its row would block that row
        // for good.
        inTransaction(db, [&] {
          if (!reportKey.isEmpty()) {
            db.prepare(QStringLiteral("INSERT OR IGNORE INTO given_reports (report) VALUES (?);"))
                .bind(1, reportKey)
                .step();
            // changes() tells of the last INSERT on this connection, so no other write may come
            // between.
            SqliteStatement added = db.prepare(QStringLiteral("SELECT changes();"));
            if (!added.step() || added.columnInt64(0) == 0) {
              return; // this report's row is already in the file
            }
          }
          db.prepare(QStringLiteral("INSERT INTO history (Id, name, date) "
                                    "VALUES (NULL, ?, ?);"))
              .bind(1, Name)
              .bind(2, now)
              .step();
        });
      });
}

// Missing and incomplete files take the same path, as prepareForCreation tells them apart. The
// results are not used: a failed creation has been reported by showError, and the next file is
// tried all the same.
void StatsRecorder::OpenDatabasesAtStart(qint64 transferredBytes) {
  if (schemaState(DownloadHistoryFile) != SchemaState::Ready) {
    CreateDownloadHistoryDatabase();
  }
  if (schemaState(SpeedHistoryFile) != SchemaState::Ready) {
    CreateSpeedHistoryDatabase();
  }
  if (schemaState(MiscStatFile) != SchemaState::Ready) {
    CreateMiscStatDatabase(transferredBytes);
  }
  // Last, so that it reads the row of a file just created: transferredBytes / 1000 then becomes
  // the loaded total.
  LoadMiscStats();
}
