#pragma once

#include "rss/RssFeedSettings.h"
#include "rss/TRSSItemData.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class SqliteDatabase;

// A feed as the table main lists it.
struct RssFeedRow {
  qint64 Id = -1;
  QString Name;
  bool Enabled = false;
  bool AutoTimer = false;
};

// One URL line of a feed.
struct RssUrlRow {
  qint64 Id = -1;
  QString Url;
};

// The feed database rssdb.zdk: feeds, their URL lines, filter texts and
// listed items. Every call opens its own connection and closes it again, so
// nothing holds the file between operations; every failure throws
// SqliteError. Main thread only.
class RssDatabase {
public:
  explicit RssDatabase(const QString &path) : m_path(path) {}

  static QString fileName() { return QStringLiteral("rssdb.zdk"); }
  const QString &path() const { return m_path; }

  // The five tables and conf's version row, in a fresh database (inside the
  // caller's transaction).
  static void createSchema(SqliteDatabase &db);

  QList<RssFeedRow> feeds(bool enabledOnly) const; // by sortIndex
  RssFeedRow feed(qint64 feedId) const;            // Id -1 when absent
  QList<RssUrlRow> urls(qint64 feedId) const;      // by sortIndex
  RssFeedSettings settings(qint64 feedId) const;
  QList<TRSSItemData> items(qint64 feedId) const; // newest (highest Id) first
  QString filter(qint64 feedId) const;

  void deleteItems(qint64 feedId) const;
  // Runs `work` in one transaction of its own connection: committed when it
  // returns, rolled back when anything throws. False with SQLite's message.
  bool inTransaction(const std::function<void(SqliteDatabase &)> &work, QString *error) const;
  void compact() const;

  // The date of an item as stored: seconds on the local clock.
  static qint64 toStoredDate(const QDateTime &local);
  static QDateTime fromStoredDate(qint64 seconds);

private:
  QString m_path;
};
