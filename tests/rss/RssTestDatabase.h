#pragma once

#include "rss/RssDatabase.h"

#include <QString>
#include <QTemporaryDir>

// A fresh rssdb.zdk in a temporary folder, with feeds added the way the setup
// dialog adds them.
class RssTestDatabase {
public:
  RssTestDatabase();
  QString path() const { return m_dir.filePath(RssDatabase::fileName()); }
  QString folder() const { return m_dir.path(); }
  // A feed with the new-feed defaults, its URL lines and filter text.
  qint64 addFeed(const QString &name, const QStringList &urls, const QString &filter,
                 bool enabled = true, bool autoTimer = false);
  // The integer result of one query.
  qint64 scalar(const QString &sql) const;

private:
  QTemporaryDir m_dir;
};

// Holds an exclusive lock on a database for as long as it lives, so every
// write of another connection fails.
class ExclusiveLock {
public:
  explicit ExclusiveLock(const QString &path);
  ~ExclusiveLock();

private:
  struct sqlite3 *m_db = nullptr;
};
