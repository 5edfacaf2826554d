#pragma once

#include <QString>

#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A failed SQLite call: the operation and SQLite's own message.
class SqliteError : public std::runtime_error {
public:
  explicit SqliteError(const QString &message);
};

class SqliteStatement;

// One connection to one database file, closed when the object goes. Every
// step that finds the database busy or locked is tried at most 8 times in
// all, 10 ms apart, and then fails with an error; every failure throws
// SqliteError.
class SqliteDatabase {
public:
  enum class OpenMode { ExistingOnly, CreateIfMissing };

  SqliteDatabase(const QString &fileName, OpenMode mode);
  ~SqliteDatabase();
  SqliteDatabase(const SqliteDatabase &) = delete;
  SqliteDatabase &operator=(const SqliteDatabase &) = delete;

  // Runs one statement without parameters to its end.
  void exec(const QString &sql);
  SqliteStatement prepare(const QString &sql);

  void begin() { exec(QStringLiteral("BEGIN TRANSACTION;")); }
  void commit() { exec(QStringLiteral("COMMIT;")); }
  // Never throws: used on the failure paths.
  void rollback() noexcept;

  // The table exists in the database.
  bool hasTable(const QString &name);

  sqlite3 *handle() const { return m_db; }
  QString fileName() const { return m_fileName; }

  static constexpr int BusyTries = 8;
  static constexpr int BusyPauseMs = 10;

private:
  sqlite3 *m_db = nullptr;
  QString m_fileName;
};

// A prepared statement: bind (parameters count from 1), step, read columns.
class SqliteStatement {
public:
  SqliteStatement(SqliteDatabase &db, const QString &sql);
  ~SqliteStatement();
  SqliteStatement(SqliteStatement &&other) noexcept;
  SqliteStatement(const SqliteStatement &) = delete;
  SqliteStatement &operator=(const SqliteStatement &) = delete;
  SqliteStatement &operator=(SqliteStatement &&) = delete;

  SqliteStatement &bind(int index, qint64 value);
  SqliteStatement &bind(int index, const QString &value);

  // True while a row is ready; false once the statement is done.
  bool step();
  qint64 columnInt64(int column) const;
  QString columnText(int column) const;

private:
  void check(int rc, const char *what);

  SqliteDatabase &m_db;
  sqlite3_stmt *m_stmt = nullptr;
};
