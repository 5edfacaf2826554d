#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class QHeaderView;

// Filter and sorting of a search tab's result tree. The filter shows the rows
// whose subject holds every word (include) or not all of them (exclude);
// no words show every row. A header click sorts by that column ascending,
// a second click descending, a third returns the rows to the order they
// came in.
class SearchResultProxy : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit SearchResultProxy(QObject *parent = nullptr);

  void setFilterWords(const QStringList &words, bool include, bool caseInsensitive);
  // The header's click: the next of ascending, descending, unsorted.
  void headerClicked(int column, QHeaderView *header);
  // Columns that do not sort.
  void setUnsortedColumns(const QList<int> &columns) { m_unsorted = columns; }

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
  bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
  QStringList m_words;
  bool m_include = true;
  bool m_caseInsensitive = true;
  int m_column = -1;
  Qt::SortOrder m_order = Qt::AscendingOrder;
  QList<int> m_unsorted;
};
