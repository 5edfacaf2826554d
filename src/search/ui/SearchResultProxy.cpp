/*
 * Filters rows by the source's SubjectRole and sorts them by its SortRole, not by the shown text.
 * headerClicked() steps m_column and m_order and calls sort(), which compares through lessThan();
 * setFilterWords() stores the words and has the rows tested again by filterAcceptsRow().
 */
#include "search/ui/SearchResultProxy.h"

#include "foundation/SubjectUtils.h"
#include "search/ui/SearchResultModel.h"

#include <QHeaderView>

SearchResultProxy::SearchResultProxy(QObject *parent) : QSortFilterProxyModel(parent) {
  // A top row is not kept for the sake of a matching file row.
  setRecursiveFilteringEnabled(false);
  setDynamicSortFilter(false);
}

void SearchResultProxy::setFilterWords(const QStringList &words, bool include,
                                       bool caseInsensitive) {
  m_words = words;
  m_include = include;
  m_caseInsensitive = caseInsensitive;
  invalidateFilter();
}

void SearchResultProxy::headerClicked(int column, QHeaderView *header) {
  if (m_unsorted.contains(column)) {
    return;
  }
  // Clicks on column 2 give ascending, descending, then -1, the source order; a fourth finds
  // m_column at -1 and starts ascending again.
  if (column != m_column) {
    m_column = column;
    m_order = Qt::AscendingOrder;
  } else if (m_order == Qt::AscendingOrder) {
    m_order = Qt::DescendingOrder;
  } else {
    m_column = -1;
  }
  sort(m_column, m_order);
  if (header) {
    header->setSortIndicatorShown(m_column >= 0);
    if (m_column >= 0) {
      header->setSortIndicator(m_column, m_order);
    }
  }
}

bool SearchResultProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
  if (m_words.isEmpty()) {
    return true;
  }
  const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
  return MatchSubjectFilter(m_words, index.data(SearchResultModel::SubjectRole).toString(),
                            m_include, m_caseInsensitive);
}

bool SearchResultProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
  const QVariant a = left.data(SearchResultModel::SortRole);
  const QVariant b = right.data(SearchResultModel::SortRole);
  // The left key's type decides, so a column needs one kind of key in all its rows.
  if (a.typeId() == QMetaType::QString) {
    return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0;
  }
  return a.toDouble() < b.toDouble();
}
