/*
 * Filters the rows of one folder by words in their names and orders rows by the values the source
 * model gives. A change of folder or words runs the filter again over both. Sorting puts folders
 * first in ascending order, then compares sort keys, or texts where a column has no key, and
 * settles ties by name.
 */
#include "explorer/ui/ExplorerFilterProxy.h"

#include "explorer/ExplorerNameFilter.h"
#include "explorer/ui/ExplorerRoles.h"

ExplorerFilterProxy::ExplorerFilterProxy(QAbstractItemModel &rows, QObject *parent)
    : QSortFilterProxyModel(parent) {
  setSourceModel(&rows);
  setDynamicSortFilter(true);
}

void ExplorerFilterProxy::setFilteredFolder(const QModelIndex &folder) {
  if (m_folder == folder) {
    return;
  }
  m_folder = folder;
  invalidateRowsFilter();
}

void ExplorerFilterProxy::setWords(const QStringList &words, bool caseInsensitive) {
  m_words = words;
  m_caseInsensitive = caseInsensitive;
  invalidateRowsFilter();
}

bool ExplorerFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const {
  // Rows of other folders must pass: the folders above the shown one are rows too, and rejecting
  // one would take everything below it out of the proxy.
  if (m_words.isEmpty() || sourceParent != m_folder) {
    return true;
  }
  const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
  if (!row.isValid()) {
    return true; // nothing to test: the row stays as it is
  }
  return ExplorerNameFilter::matches(m_words, row.data().toString(), m_caseInsensitive);
}

bool ExplorerFilterProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const {
  const bool leftFolder = left.data(ExplorerRoles::IsFolder).toBool();
  if (leftFolder != right.data(ExplorerRoles::IsFolder).toBool()) {
    return leftFolder;
  }
  const auto byName = [&] {
    return QString::localeAwareCompare(left.siblingAtColumn(0).data().toString(),
                                       right.siblingAtColumn(0).data().toString()) < 0;
  };
  const QVariant a = left.data(ExplorerRoles::SortKey);
  const QVariant b = right.data(ExplorerRoles::SortKey);
  if (a.isValid() && b.isValid()) {
    const QPartialOrdering order = QVariant::compare(a, b);
    // Equal sizes or times, and values without an order, fall back to the name.
    return order == QPartialOrdering::Equivalent || order == QPartialOrdering::Unordered
               ? byName()
               : order == QPartialOrdering::Less;
  }
  if (left.column() == 0) {
    return byName();
  }
  const int order = QString::localeAwareCompare(left.data().toString(), right.data().toString());
  return order != 0 ? order < 0 : byName();
}
