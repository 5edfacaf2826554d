#pragma once

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QStringList>

// The rows of the explorer's list: the folder it shows, filtered by the name
// filter's words (other folders of the model pass untouched) and sorted by
// the chosen column, folders before files. The model answers the roles of
// ExplorerRoles: the folders on disk and a ZIP folder alike.
class ExplorerFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit ExplorerFilterProxy(QAbstractItemModel &rows, QObject *parent = nullptr);

  // The folder whose rows the filter tests (an index of the model; none:
  // its top rows).
  void setFilteredFolder(const QModelIndex &folder);
  void setWords(const QStringList &words, bool caseInsensitive);
  const QStringList &words() const { return m_words; }

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
  bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
  QPersistentModelIndex m_folder;
  QStringList m_words;
  bool m_caseInsensitive = true;
};
