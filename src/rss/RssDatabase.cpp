/*
 * Runs the SQL behind the feed tables. Each reading method opens the file at m_path, prepares one
 * statement and copies the result into plain structs before its connection closes. Grouped writes
 * go through inTransaction, which hands the caller's function an open connection and turns an
 * SqliteError into false plus a message; the other methods let the error pass to their caller.
 * createSchema works on a connection handed in, so that the tables and the version row can share
 * the caller's transaction.
 */
#include "rss/RssDatabase.h"

#include "foundation/AppPaths.h"
#include "stats/SqliteDatabase.h"
#include "stats/TSessionStats.h"

#include <QTimeZone>

#include <algorithm>

namespace {

using OpenMode = SqliteDatabase::OpenMode;

// Rows point to their feed through main_id, but no foreign key is declared, so SQLite neither
// checks the link nor cascades a delete. AUTOINCREMENT keeps the ids of deleted rows from being
// reused, which lets items() take the highest Id as the newest row.
const char *const Schema[] = {
    "CREATE TABLE conf (ver INTEGER);",
    "CREATE TABLE main (Id INTEGER PRIMARY KEY AUTOINCREMENT, sortIndex INTEGER, Name TEXT,  "
    "enabled INTEGER, AutoTimer INTEGER, timer_interval INTEGER, FiltersVisible INTEGER, "
    "FiltersWidth INTEGER, state_first INTEGER, state_paused INTEGER, state_rlsname INTEGER, "
    "tb1_left INTEGER, tb1_top INTEGER, tb2_left INTEGER, tb2_top INTEGER, tb2_filter_width "
    "INTEGER, col1_visible INTEGER, col2_visible INTEGER, col3_visible INTEGER, col1_width "
    "INTEGER, col2_width INTEGER, col3_width INTEGER, col1_index INTEGER, col2_index INTEGER, "
    "col3_index INTEGER, recycle_items_days INTEGER);",
    "CREATE TABLE urls (Id INTEGER PRIMARY KEY AUTOINCREMENT, main_id INTEGER, sortIndex INTEGER, "
    "Url TEXT);",
    "CREATE TABLE filters (Id INTEGER PRIMARY KEY AUTOINCREMENT, main_id INTEGER, filter TEXT);",
    "CREATE TABLE items (Id INTEGER PRIMARY KEY AUTOINCREMENT, main_id INTEGER, name TEXT, date "
    "INTEGER, description TEXT, link TEXT, cookie TEXT, row_state INTEGER);",
};

} // namespace

void RssDatabase::createSchema(SqliteDatabase &db) {
  for (const char *sql : Schema) {
    db.exec(QString::fromLatin1(sql));
  }
  db.prepare(QStringLiteral("INSERT INTO conf (ver) VALUES (?);")).bind(1, qint64(1)).step();
}

// SQLite matches column names without regard to case, so Enabled here finds the schema's enabled.
// A stored value other than 1 counts as off, in the WHERE clause as well as in the returned row.
QList<RssFeedRow> RssDatabase::feeds(bool enabledOnly) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  SqliteStatement q = db.prepare(
      enabledOnly
          ? QStringLiteral("SELECT Id, Name, Enabled, AutoTimer FROM main WHERE Enabled=1 "
                           "ORDER BY sortIndex;")
          : QStringLiteral("SELECT Id, Name, Enabled, AutoTimer FROM main ORDER BY sortIndex;"));
  QList<RssFeedRow> rows;
  while (q.step()) {
    rows << RssFeedRow{q.columnInt64(0), q.columnText(1), q.columnInt64(2) == 1,
                       q.columnInt64(3) == 1};
  }
  return rows;
}

RssFeedRow RssDatabase::feed(qint64 feedId) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  SqliteStatement q =
      db.prepare(QStringLiteral("SELECT Id, Name, Enabled, AutoTimer FROM main WHERE Id=?;"));
  q.bind(1, feedId);
  if (q.step()) {
    return RssFeedRow{q.columnInt64(0), q.columnText(1), q.columnInt64(2) == 1,
                      q.columnInt64(3) == 1};
  }
  return {};
}

QList<RssUrlRow> RssDatabase::urls(qint64 feedId) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  SqliteStatement q =
      db.prepare(QStringLiteral("SELECT Id, Url FROM urls WHERE main_id=? ORDER BY SortIndex;"));
  q.bind(1, feedId);
  QList<RssUrlRow> rows;
  while (q.step()) {
    rows << RssUrlRow{q.columnInt64(0), q.columnText(1)};
  }
  return rows;
}

// Throws for an unknown feed, where feed() returns a row with Id -1, so default settings can't be
// mistaken for stored ones.
RssFeedSettings RssDatabase::settings(qint64 feedId) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  SqliteStatement q = db.prepare(QStringLiteral(
      "SELECT timer_interval, FiltersVisible, FiltersWidth, state_first, state_paused, "
      "state_rlsname, tb1_left, tb1_top, tb2_left, tb2_top, tb2_filter_width, col1_visible, "
      "col2_visible, col3_visible, col1_width, col2_width, col3_width, col1_index, col2_index, "
      "col3_index,recycle_items_days FROM main WHERE Id=?;"));
  q.bind(1, feedId);
  RssFeedSettings s;
  if (!q.step()) {
    throw SqliteError(QStringLiteral("No feed %1").arg(feedId));
  }
  const auto i = [&q](int c) { return int(q.columnInt64(c)); };
  s.TimerInterval = i(0);
  s.FiltersVisible = i(1) != 0;
  s.FiltersWidth = i(2);
  s.StateFirst = i(3) != 0;
  s.StatePaused = i(4) != 0;
  s.StateRlsName = i(5) != 0;
  s.Tb1Left = i(6);
  s.Tb1Top = i(7);
  s.Tb2Left = i(8);
  s.Tb2Top = i(9);
  s.Tb2FilterWidth = i(10);
  // The SELECT lists visibility, width and index as three runs of three columns, starting at 11,
  // 14 and 17. For c = 1 that reads columns 12, 15 and 18; a column added to the SELECT before
  // them shifts all these numbers.
  for (int c = 0; c < 3; ++c) {
    s.ColVisible[c] = i(11 + c) != 0;
    s.ColWidth[c] = i(14 + c);
    s.ColIndex[c] = i(17 + c);
  }
  s.RecycleDays = i(20);
  return s;
}

QList<TRSSItemData> RssDatabase::items(qint64 feedId) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  SqliteStatement q = db.prepare(QStringLiteral(
      "SELECT Id, name, date, description, link, cookie, row_state FROM items WHERE main_id=? "
      "ORDER BY Id DESC;"));
  q.bind(1, feedId);
  QList<TRSSItemData> rows;
  while (q.step()) {
    TRSSItemData r;
    r.Id = q.columnInt64(0);
    r.Name = q.columnText(1);
    r.Date = fromStoredDate(q.columnInt64(2));
    r.Description = q.columnText(3);
    r.Link = q.columnText(4);
    r.Cookie = q.columnText(5);
    // Keeps a damaged value within the four row states: a stored 9 is read as 3, a stored -1 as 0.
    r.RowState = quint8(std::clamp<qint64>(q.columnInt64(6), 0, 3));
    rows << r;
  }
  return rows;
}

// A feed without a row in filters reads as an empty text, not as an error.
QString RssDatabase::filter(qint64 feedId) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  SqliteStatement q = db.prepare(QStringLiteral("SELECT filter FROM filters WHERE main_id=?;"));
  q.bind(1, feedId);
  return q.step() ? q.columnText(0) : QString();
}

void RssDatabase::deleteItems(qint64 feedId) const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  db.prepare(QStringLiteral("DELETE FROM items WHERE main_id=?;")).bind(1, feedId).step();
}

// Only SqliteError becomes false; another exception thrown by the work still rolls back, then
// leaves this method. A failure to open the file or to begin comes before the inner try, so no
// rollback is attempted for it.
bool RssDatabase::inTransaction(const std::function<void(SqliteDatabase &)> &work,
                                QString *error) const {
  try {
    SqliteDatabase db(m_path, OpenMode::ExistingOnly);
    db.begin();
    try {
      work(db);
      db.commit();
    } catch (...) {
      db.rollback();
      throw;
    }
  } catch (const SqliteError &e) {
    if (error) {
      *error = QString::fromUtf8(e.what());
    }
    return false;
  }
  return true;
}

// SQLite refuses VACUUM inside a transaction, so this can't be moved into the work given to
// inTransaction.
void RssDatabase::compact() const {
  SqliteDatabase db(m_path, OpenMode::ExistingOnly);
  db.exec(QStringLiteral("VACUUM;"));
}

qint64 RssDatabase::toStoredDate(const QDateTime &local) {
  return localClockUnixTime(local);
}

// Reads the seconds as UTC and takes the resulting date and time as local, so the clock reading
// stays the same in any time zone: 3600 gives 01:00 on 1 January 1970, local time.
QDateTime RssDatabase::fromStoredDate(qint64 seconds) {
  const QDateTime asUtc = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
  return QDateTime(asUtc.date(), asUtc.time());
}
