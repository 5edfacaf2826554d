/*
 * Creates a feed database with plain SQL, reads single values from it, and can hold it locked from
 * a separate connection. The constructor makes the schema that addFeed and scalar depend on, and
 * both of those open only an existing file.
 */
#include "RssTestDatabase.h"

#include "stats/SqliteDatabase.h"

#include <sqlite3.h>

RssTestDatabase::RssTestDatabase() {
  SqliteDatabase db(path(), SqliteDatabase::OpenMode::CreateIfMissing);
  RssDatabase::createSchema(db);
}

qint64 RssTestDatabase::addFeed(const QString &name, const QStringList &urls, const QString &filter,
                                bool enabled, bool autoTimer) {
  SqliteDatabase db(path(), SqliteDatabase::OpenMode::ExistingOnly);
  db.exec(QStringLiteral(
      "INSERT into main (id,timer_interval, FiltersVisible, FiltersWidth, state_first, "
      "state_paused, state_rlsname, tb1_left, tb1_top, tb2_left, tb2_top, tb2_filter_width, "
      "col1_visible, col2_visible, col3_visible, col1_width, col2_width, col3_width, col1_index, "
      "col2_index, col3_index, recycle_items_days) VALUES "
      "(NULL,1,1,200,0,0,0,2,11,32,11,100,1,1,1,200,100,100,0,1,2,7);"));
  // SQLite keeps this value per connection, so it has to be read on the same one and before the
  // next insert.
  SqliteStatement last = db.prepare(QStringLiteral("SELECT last_insert_rowid();"));
  last.step();
  const qint64 id = last.columnInt64(0);
  // The id doubles as sortIndex, so feeds stand in the order they were added: 1, then 2.
  db.prepare(
        QStringLiteral("UPDATE main SET sortIndex=?, Name=?, enabled=?, AutoTimer=? WHERE Id=?;"))
      .bind(1, id)
      .bind(2, name)
      .bind(3, qint64(enabled))
      .bind(4, qint64(autoTimer))
      .bind(5, id)
      .step();
  db.prepare(QStringLiteral("INSERT INTO filters (Id, main_id, filter) VALUES (NULL, ?, ?);"))
      .bind(1, id)
      .bind(2, filter)
      .step();
  // URL lines are numbered from 1 within their feed.
  qint64 n = 1;
  for (const QString &url : urls) {
    db.prepare(
          QStringLiteral("INSERT INTO urls (Id, main_id, sortIndex, Url) VALUES (NULL, ?, ?, ?);"))
        .bind(1, id)
        .bind(2, n++)
        .bind(3, url)
        .step();
  }
  return id;
}

qint64 RssTestDatabase::scalar(const QString &sql) const {
  SqliteDatabase db(path(), SqliteDatabase::OpenMode::ExistingOnly);
  SqliteStatement q = db.prepare(sql);
  // -1 means that no row matched; a COUNT query always yields a row.
  return q.step() ? q.columnInt64(0) : -1;
}

ExclusiveLock::ExclusiveLock(const QString &path) {
  sqlite3_open(path.toUtf8().constData(), &m_db);
  // EXCLUSIVE takes the lock at once, whereas a plain BEGIN would wait for the first access.
  sqlite3_exec(m_db, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr);
}

ExclusiveLock::~ExclusiveLock() {
  // Ends the transaction, which has written nothing, and so frees the file for the next write.
  sqlite3_exec(m_db, "ROLLBACK;", nullptr, nullptr, nullptr);
  sqlite3_close(m_db);
}
