#pragma once

#include "stats/DownloadHistory.h"

#include <QString>
#include <QVector>

// The paging state of the history list.
struct TDHSearchInfo {
  static constexpr quint8 Browsing = 0;
  static constexpr quint8 Searching = 1;
  static constexpr quint8 NothingListed = 255;

  quint8 Mode = NothingListed;
  int ResPerPage = DownloadHistory::DefaultResPerPage;
  qint64 Count = 0;
  qint64 Page = 0; // the page shown, from 1
  qint64 PageCount = 0;
  bool Forward = true; // the last move went forward
  QString SearchText;
};

// Browsing and searching the download history a page at a time, newest
// first. Each move returns the rows of the page it reached; the status says
// where the list stands. Throws SqliteError when the database fails; the
// state then holds what was reached before.
class HistoryPager {
public:
  explicit HistoryPager(const DownloadHistory &history) : m_history(history) {}

  // The page size from the database; nothing listed yet.
  void LoadHistoryPaging();

  QVector<THistoryNodeData> browse();
  QVector<THistoryNodeData> search(const QString &text);
  QVector<THistoryNodeData> next();
  QVector<THistoryNodeData> previous();
  // Deletes every history row; the list is empty afterwards.
  void clear();

  struct Status {
    bool NoResults = true;
    qint64 Page = 0;
    qint64 PageCount = 0;
    bool LeftEnabled = false;
    bool RightEnabled = false;
  };
  Status status() const;
  const TDHSearchInfo &info() const { return m_info; }

private:
  QVector<THistoryNodeData> start(quint8 mode, const QString &text);
  std::optional<QString> searchText() const;
  QVector<THistoryNodeData> showPage(qint64 offset) const;
  void UpdatePageStatus();

  DownloadHistory m_history;
  TDHSearchInfo m_info;
};
