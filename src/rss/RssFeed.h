#pragma once

#include "rss/RssDatabase.h"
#include "rss/RssFeedSettings.h"
#include "rss/TRSSItemData.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The state of one feed tab apart from its widgets: the feed, its listed rows
// (newest first), its filter text and what still waits to reach the
// database. Writes are bookkept so that a failed commit changes nothing:
// the id lists, the dirty flags and the ids of new rows are only taken over
// once the commit went through, so the next write tries the same work
// again and no item ever looks new after a restart. Main thread only.
class RssFeed {
public:
  RssFeed(const QString &databasePath, qint64 feedId);

  qint64 FeedId;
  QString FeedName;
  QStringList Urls;
  RssFeedSettings Settings;

  const QList<TRSSItemData> &rows() const { return m_rows; }
  const QString &filterText() const { return m_filterText; }
  bool itemsDirty() const { return m_itemsDirty; }
  const QList<qint64> &deletedItemIds() const { return m_deletedItemIds; }
  const QList<qint64> &handQueuedItemIds() const { return m_handQueuedItemIds; }

  // Reads name, URL lines, settings, rows and filter text. Throws
  // SqliteError.
  void LoadFeedState();
  // One transaction: the settings, the pending row changes and the filter
  // text. False (rolled back, nothing taken over) with SQLite's message.
  bool SaveFeedState(QString *error = nullptr);
  // Writes the pending row changes alone (a refresh listed or judged rows),
  // so an accepted item is known after a crash too; a failure rolls back
  // and the work waits for the next write.
  bool SaveItems(QString *error = nullptr);
  // Removes rows older than RecycleDays from the bottom up (stopping at the
  // first younger row), then writes what changed; a failure rolls back
  // silently and the work waits for the next write.
  void RecycleTick(const QDateTime &now);

  void setFilterText(const QString &text);
  // A row listed by a refresh: at `position` (0 is the top).
  void insertRow(qsizetype position, const TRSSItemData &row);
  void appendRow(const TRSSItemData &row) { insertRow(m_rows.size(), row); }
  // The row is queued by hand: state 3, written at the next write.
  void markHandQueued(qsizetype index);
  // Empties the list and deletes the feed's items at once (throws
  // SqliteError); nothing waits afterwards.
  void clearItems();
  // Where a row is now (rows move as refreshes insert and recycling
  // removes): by its id, or by name and link while it is not stored; -1
  // when it is gone.
  qsizetype indexOf(const TRSSItemData &row) const;
  // A title (any case) that is already listed.
  bool isKnown(const QString &title) const;

private:
  bool writeChanges(bool withSettings, bool withItems, bool withFilters, QString *error);
  void forget(const TRSSItemData &row);

  RssDatabase m_db;
  QList<TRSSItemData> m_rows;
  QString m_filterText;
  bool m_itemsDirty = false;
  bool m_filtersDirty = false;
  QList<qint64> m_deletedItemIds;
  QList<qint64> m_handQueuedItemIds;
  QHash<QString, int> m_knownNames; // lower-cased name -> rows holding it
};
