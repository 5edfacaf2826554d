#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

// One row of the download history list: the collection's name and the moment
// its last file was decoded (local-clock time converted back).
struct THistoryNodeData {
  QString Name;
  QDateTime Date;
};

// The reading side of dwnld_history.zdk: counts and pages of the history,
// whole or those whose name contains a search text, newest first; clearing
// and compacting. The search text is always a bound parameter; "%" and "_" in
// it are LIKE wildcards. Each call opens its own connection. Every call
// throws SqliteError on failure.
class DownloadHistory {
public:
  explicit DownloadHistory(const QString &fileName) : m_fileName(fileName) {}

  // Rows per page from the conf table; at least 1 (50 when the table has no
  // row or holds less than 1).
  int resPerPage() const;

  // Without a search text: every row.
  qint64 count(const std::optional<QString> &search = {}) const;
  QVector<THistoryNodeData> page(qint64 offset, int rows,
                                 const std::optional<QString> &search = {}) const;

  void clear();
  void compact();

  static constexpr int DefaultResPerPage = 50;

private:
  QString m_fileName;
};
