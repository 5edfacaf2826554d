#pragma once

#include <QPersistentModelIndex>
#include <QSortFilterProxyModel>
#include <QStringList>

class ExplorerFileModel;

// The rows of the explorer's list: the folder it shows, filtered by the name
// filter's words (other folders of the model pass untouched) and sorted by
// the chosen column, folders before files.
class ExplorerFilterProxy : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit ExplorerFilterProxy(ExplorerFileModel &files, QObject *parent = nullptr);

  // The folder whose rows the filter tests (an index of the file model).
  void setFilteredFolder(const QModelIndex &folder);
  void setWords(const QStringList &words, bool caseInsensitive);
  const QStringList &words() const { return m_words; }

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
  bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
  ExplorerFileModel &m_files;
  QPersistentModelIndex m_folder;
  QStringList m_words;
  bool m_caseInsensitive = true;
};
