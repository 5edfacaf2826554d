/*
 * Keeps a feed's rows, filter text and settings in memory and writes the changes back in
 * transactions. LoadFeedState has to run before the other methods mean anything, as the
 * constructor reads nothing. Later edits change the rows and raise dirty flags or collect ids, and
 * writeChanges turns those into SQL for SaveFeedState, SaveItems and RecycleTick. A row with Id -1
 * is not stored yet and gets its id after a commit. m_knownNames counts the listed names and has
 * to follow each insertion and removal of a row.
 */
#include "rss/RssFeed.h"

#include "stats/SqliteDatabase.h"

RssFeed::RssFeed(const QString &databasePath, qint64 feedId) : FeedId(feedId), m_db(databasePath) {}

void RssFeed::LoadFeedState() {
  const RssFeedRow row = m_db.feed(FeedId);
  if (row.Id < 0) {
    throw SqliteError(QStringLiteral("No feed %1").arg(FeedId));
  }
  FeedName = row.Name;
  Urls.clear();
  for (const RssUrlRow &url : m_db.urls(FeedId)) {
    Urls << url.Url;
  }
  Settings = m_db.settings(FeedId);
  m_rows = m_db.items(FeedId);
  // The counts are rebuilt from the rows just read, and the flags and id lists are reset below, so
  // a reload drops changes that were not written yet.
  m_knownNames.clear();
  for (const TRSSItemData &r : m_rows) {
    ++m_knownNames[r.Name.toLower()];
  }
  m_filterText = m_db.filter(FeedId);
  m_itemsDirty = m_filtersDirty = false;
  m_deletedItemIds.clear();
  m_handQueuedItemIds.clear();
}

// The settings have no dirty flag and are written on each call; rows and filter text go along only
// when they changed.
bool RssFeed::SaveFeedState(QString *error) {
  return writeChanges(true, m_itemsDirty, m_filtersDirty, error);
}

bool RssFeed::SaveItems(QString *error) {
  return !m_itemsDirty || writeChanges(false, true, false, error);
}

// With RecycleDays at 7 the limit is 10080 minutes: a last row aged 10079 minutes ends the loop,
// one aged 10080 is removed and the next row is looked at.
void RssFeed::RecycleTick(const QDateTime &now) {
  const qint64 limitMinutes = qint64(Settings.RecycleDays) * 1440;
  while (!m_rows.isEmpty()) {
    const TRSSItemData &last = m_rows.constLast();
    const qint64 minutes = qAbs(last.Date.secsTo(now)) / 60;
    if (minutes < limitMinutes) {
      break;
    }
    // A row that never reached the database needs no DELETE, so it leaves only the memory list.
    if (last.Id != -1) {
      m_deletedItemIds << last.Id;
      m_itemsDirty = true;
    }
    // Has to come before removeLast, because last refers to the element inside m_rows.
    forget(last);
    m_rows.removeLast();
  }
  // Looks at the flags and not at what this call removed, so work left over from a failed write is
  // tried again here.
  if (m_itemsDirty || m_filtersDirty) {
    writeChanges(false, m_itemsDirty, m_filtersDirty, nullptr);
  }
}

bool RssFeed::writeChanges(bool withSettings, bool withItems, bool withFilters, QString *error) {
  QList<std::pair<qsizetype, qint64>> newIds; // row index -> id, taken over after the commit
  const bool written = m_db.inTransaction(
      [&](SqliteDatabase &db) {
        if (withSettings) {
          SqliteStatement q = db.prepare(QStringLiteral(
              "UPDATE main SET timer_interval=?, FiltersVisible=?, FiltersWidth=?, state_first=?, "
              "state_paused=?, state_rlsname=?, tb1_left=?, tb1_top=?, tb2_left=?, tb2_top=?, "
              "tb2_filter_width=?, col1_visible=?, col2_visible=?, col3_visible=?, col1_width=?, "
              "col2_width=?, col3_width=?, col1_index=?, col2_index=?, col3_index=? WHERE Id=?;"));
          const RssFeedSettings &s = Settings;
          // The order must match the question marks of the UPDATE, with FeedId last for the WHERE
          // clause.
          const qint64 values[] = {s.TimerInterval, s.FiltersVisible, s.FiltersWidth,
                                   s.StateFirst,    s.StatePaused,    s.StateRlsName,
                                   s.Tb1Left,       s.Tb1Top,         s.Tb2Left,
                                   s.Tb2Top,        s.Tb2FilterWidth, s.ColVisible[0],
                                   s.ColVisible[1], s.ColVisible[2],  s.ColWidth[0],
                                   s.ColWidth[1],   s.ColWidth[2],    s.ColIndex[0],
                                   s.ColIndex[1],   s.ColIndex[2],    FeedId};
          int n = 1;
          for (qint64 v : values) {
            q.bind(n++, v);
          }
          q.step();
        }
        if (withFilters) {
          // An UPDATE, so the feed's row in filters must already exist.
          db.prepare(QStringLiteral("UPDATE filters SET filter=? WHERE main_id=?"))
              .bind(1, m_filterText)
              .bind(2, FeedId)
              .step();
        }
        if (withItems) {
          for (qint64 id : m_deletedItemIds) {
            db.prepare(QStringLiteral("DELETE FROM items WHERE Id=?;")).bind(1, id).step();
          }
          for (qint64 id : m_handQueuedItemIds) {
            db.prepare(QStringLiteral("UPDATE items SET row_state=3 WHERE Id=?;"))
                .bind(1, id)
                .step();
          }
          // Goes from the bottom up so that upper rows get higher ids and items() returns them in
          // the same order. With new rows A and B above a stored row 7, B may get 8 and A 9, and a
          // reload lists A, B, 7.
          for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
            const TRSSItemData &r = m_rows.at(i);
            if (r.Id != -1) {
              continue;
            }
            SqliteStatement insert = db.prepare(QStringLiteral(
                "INSERT INTO items (Id, main_id, name, date, description, link, cookie, row_state) "
                "VALUES (NULL, ?, ?, ?, ?, ?, ?, ?);"));
            insert.bind(1, FeedId)
                .bind(2, r.Name)
                .bind(3, RssDatabase::toStoredDate(r.Date))
                .bind(4, r.Description)
                .bind(5, r.Link)
                .bind(6, r.Cookie)
                .bind(7, qint64(r.RowState))
                .step();
            // SQLite keeps this value per connection, so it must be asked on the same db right
            // after the insert.
            SqliteStatement last = db.prepare(QStringLiteral("SELECT last_insert_rowid();"));
            last.step();
            newIds.append({i, last.columnInt64(0)});
          }
        }
      },
      error);
  if (!written) {
    return false;
  }
  if (withFilters) {
    m_filtersDirty = false;
  }
  if (withItems) {
    m_deletedItemIds.clear();
    m_handQueuedItemIds.clear();
    for (const auto &[index, id] : newIds) {
      m_rows[index].Id = id;
    }
    m_itemsDirty = false;
  }
  return true;
}

void RssFeed::setFilterText(const QString &text) {
  if (text != m_filterText) {
    m_filterText = text;
    m_filtersDirty = true;
  }
}

// A position outside the list is pulled to its nearest end: 5 in a list of three rows appends at
// 3.
void RssFeed::insertRow(qsizetype position, const TRSSItemData &row) {
  m_rows.insert(qBound<qsizetype>(0, position, m_rows.size()), row);
  ++m_knownNames[row.Name.toLower()];
  m_itemsDirty = true;
}

// The index must be valid. A stored row needs its id noted for the UPDATE, once even if marked
// twice; an unstored row carries the new state into its INSERT.
void RssFeed::markHandQueued(qsizetype index) {
  TRSSItemData &r = m_rows[index];
  r.RowState = TRSSItemData::HandQueued;
  m_itemsDirty = true;
  if (r.Id != -1 && !m_handQueuedItemIds.contains(r.Id)) {
    m_handQueuedItemIds << r.Id;
  }
}

qsizetype RssFeed::indexOf(const TRSSItemData &row) const {
  for (qsizetype i = 0; i < m_rows.size(); ++i) {
    const TRSSItemData &r = m_rows[i];
    if (row.Id != -1 ? r.Id == row.Id : r.Id == -1 && r.Name == row.Name && r.Link == row.Link) {
      return i;
    }
  }
  return -1;
}

void RssFeed::clearItems() {
  m_rows.clear();
  m_knownNames.clear();
  m_deletedItemIds.clear();
  m_handQueuedItemIds.clear();
  m_itemsDirty = false;
  m_db.deleteItems(FeedId);
}

bool RssFeed::isKnown(const QString &title) const {
  return m_knownNames.value(title.toLower()) > 0;
}

// Lowers the count instead of dropping the name: with two rows named "Show" and "show", removing
// one leaves the title known until the other goes too.
void RssFeed::forget(const TRSSItemData &row) {
  const QString key = row.Name.toLower();
  auto it = m_knownNames.find(key);
  if (it != m_knownNames.end() && --it.value() <= 0) {
    m_knownNames.erase(it);
  }
}
