/*
 * Wraps SQLite connections and statements so that failures become SqliteError and a busy or locked
 * database is tried again a few times before giving up. A connection is opened, prepare makes a
 * statement on it, values are bound, step runs it and the column readers pick values from the
 * current row. A statement refers to its connection, so it must be gone before the connection is.
 */
#include "stats/SqliteDatabase.h"

#include <QFile>

#include <chrono>
#include <sqlite3.h>
#include <thread>

namespace {

bool isBusy(int rc) {
  // The constructor turns on extended codes, which keep the primary code in the low byte: 517
  // (SQLITE_BUSY_SNAPSHOT) & 0xff is 5, SQLITE_BUSY.
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

void pauseBeforeRetry() {
  std::this_thread::sleep_for(std::chrono::milliseconds(SqliteDatabase::BusyPauseMs));
}

QString errorText(sqlite3 *db, const char *what, int rc) {
  const char *message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  return QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(message));
}

} // namespace

SqliteError::SqliteError(const QString &message) : std::runtime_error(message.toStdString()) {}

SqliteDatabase::SqliteDatabase(const QString &fileName, OpenMode mode) : m_fileName(fileName) {
  // Opening a missing file without the create flag fails instead of leaving
  // an empty database behind.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (mode == OpenMode::CreateIfMissing) {
    flags |= SQLITE_OPEN_CREATE;
  }
  const QByteArray path = QFile::encodeName(fileName);
  const int rc = sqlite3_open_v2(path.constData(), &m_db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // Even a failed open can hand back a handle, and a throwing constructor gets no destructor
    // call, so it is closed here, after its message was copied.
    const QString text = errorText(m_db, "open", rc);
    sqlite3_close(m_db);
    m_db = nullptr;
    throw SqliteError(text + QStringLiteral(" (") + fileName + QLatin1Char(')'));
  }
  sqlite3_extended_result_codes(m_db, 1);
}

SqliteDatabase::~SqliteDatabase() {
  sqlite3_close(m_db);
}

void SqliteDatabase::exec(const QString &sql) {
  SqliteStatement statement(*this, sql);
  while (statement.step()) {
  }
}

SqliteStatement SqliteDatabase::prepare(const QString &sql) {
  return SqliteStatement(*this, sql);
}

void SqliteDatabase::rollback() noexcept {
  // SQLite ends the transaction by itself on some errors; a ROLLBACK would then fail. exec could
  // throw, so sqlite3_exec is called directly.
  if (m_db != nullptr && sqlite3_get_autocommit(m_db) == 0) {
    sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
  }
}

bool SqliteDatabase::hasTable(const QString &name) {
  SqliteStatement statement(
      *this, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?;"));
  statement.bind(1, name);
  return statement.step();
}

SqliteStatement::SqliteStatement(SqliteDatabase &db, const QString &sql) : m_db(db) {
  const QByteArray text = sql.toUtf8();
  for (int attempt = 1;; ++attempt) {
    const int rc =
        sqlite3_prepare_v2(db.handle(), text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc == SQLITE_OK) {
      break;
    }
    sqlite3_finalize(m_stmt);
    m_stmt = nullptr;
    // A busy prepare is possible because SQLite may have to read the schema from the file.
    if (!isBusy(rc) || attempt >= SqliteDatabase::BusyTries) {
      throw SqliteError(errorText(db.handle(), "prepare", rc));
    }
    pauseBeforeRetry();
  }
}

SqliteStatement::~SqliteStatement() {
  sqlite3_finalize(m_stmt);
}

SqliteStatement::SqliteStatement(SqliteStatement &&other) noexcept
    : m_db(other.m_db), m_stmt(other.m_stmt) {
  other.m_stmt = nullptr;
}

SqliteStatement &SqliteStatement::bind(int index, qint64 value) {
  check(sqlite3_bind_int64(m_stmt, index, value), "bind");
  return *this;
}

SqliteStatement &SqliteStatement::bind(int index, const QString &value) {
  const QByteArray bytes = value.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the text, as bytes is gone when this returns.
  check(sqlite3_bind_text(m_stmt, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT),
        "bind");
  return *this;
}

bool SqliteStatement::step() {
  if (m_stmt == nullptr) {
    return false; // an empty statement (only blanks or a comment)
  }
  for (int attempt = 1;; ++attempt) {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
      return true;
    }
    if (rc == SQLITE_DONE) {
      return false;
    }
    // The bindings survive the reset, so the same step can be tried again.
    sqlite3_reset(m_stmt);
    if (!isBusy(rc) || attempt >= SqliteDatabase::BusyTries) {
      throw SqliteError(errorText(m_db.handle(), "step", rc));
    }
    pauseBeforeRetry();
  }
}

qint64 SqliteStatement::columnInt64(int column) const {
  // NULL reads as 0 and digits in text as their number, "07" as 7; the sums in SpeedHistory count
  // on both.
  return sqlite3_column_int64(m_stmt, column);
}

QString SqliteStatement::columnText(int column) const {
  // The text has to be fetched before its size, so that the size is that of the UTF-8 form.
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
  return text != nullptr ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column))
                         : QString();
}

void SqliteStatement::check(int rc, const char *what) {
  if (rc != SQLITE_OK) {
    throw SqliteError(errorText(m_db.handle(), what, rc));
  }
}
