/*
 * Keeps the place in the history list and turns each move into an offset for DownloadHistory. A
 * move reads its rows first and changes the page number only afterwards, in UpdatePageStatus, so a
 * failed read leaves the number as it was. LoadHistoryPaging resets the whole state and belongs
 * before the first listing.
 */
#include "stats/HistoryPager.h"

void HistoryPager::LoadHistoryPaging() {
  m_info = TDHSearchInfo();
  m_info.ResPerPage = m_history.resPerPage();
}

std::optional<QString> HistoryPager::searchText() const {
  if (m_info.Mode == TDHSearchInfo::Searching) {
    return m_info.SearchText;
  }
  return std::nullopt;
}

QVector<THistoryNodeData> HistoryPager::showPage(qint64 offset) const {
  return m_history.page(offset, m_info.ResPerPage, searchText());
}

// Page starts at 0 with Forward set, so UpdatePageStatus steps it to 1 if there are rows.
QVector<THistoryNodeData> HistoryPager::start(quint8 mode, const QString &text) {
  m_info.Mode = mode;
  m_info.SearchText = text;
  m_info.Count = 0;
  m_info.Page = 0;
  m_info.PageCount = 0;
  m_info.Count = m_history.count(searchText());
  QVector<THistoryNodeData> rows = showPage(0);
  m_info.Forward = true;
  UpdatePageStatus();
  return rows;
}

QVector<THistoryNodeData> HistoryPager::browse() {
  return start(TDHSearchInfo::Browsing, QString());
}

QVector<THistoryNodeData> HistoryPager::search(const QString &text) {
  return start(TDHSearchInfo::Searching, text);
}

QVector<THistoryNodeData> HistoryPager::next() {
  // On the last page the same rows are read again; with nothing listed the offset is negative and
  // the database side raises it to 0.
  if (m_info.Page >= m_info.PageCount) {
    return showPage((m_info.Page - 1) * m_info.ResPerPage);
  }
  // Page counts from 1, so it is also the index from 0 of the following page: from page 2 with 50
  // rows each, the offset is 100.
  QVector<THistoryNodeData> rows = showPage(m_info.Page * m_info.ResPerPage);
  m_info.Forward = true;
  UpdatePageStatus();
  return rows;
}

QVector<THistoryNodeData> HistoryPager::previous() {
  if (m_info.Page <= 1) {
    return showPage(0);
  }
  // From page 3 with 50 rows each, the offset is 50, the start of page 2.
  QVector<THistoryNodeData> rows = showPage((m_info.Page - 2) * m_info.ResPerPage);
  m_info.Forward = false;
  UpdatePageStatus();
  return rows;
}

void HistoryPager::clear() {
  m_history.clear();
  m_info.Count = 0;
  UpdatePageStatus();
}

// Moves Page by one without checking bounds, which next and previous do beforehand. Page counts
// round up: 101 rows at 50 each make 3 pages.
void HistoryPager::UpdatePageStatus() {
  if (m_info.Count == 0) {
    m_info.Page = 0;
    m_info.PageCount = 0;
    return;
  }
  m_info.PageCount =
      m_info.Count / m_info.ResPerPage + (m_info.Count % m_info.ResPerPage != 0 ? 1 : 0);
  m_info.Page += m_info.Forward ? 1 : -1;
}

HistoryPager::Status HistoryPager::status() const {
  Status s;
  s.NoResults = m_info.Count == 0;
  if (!s.NoResults) {
    s.Page = m_info.Page;
    s.PageCount = m_info.PageCount;
    s.LeftEnabled = m_info.Page > 1;
    s.RightEnabled = m_info.Page < m_info.PageCount;
  }
  return s;
}
