#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

class GroupListModel;

// What groupstree shows of the newsgroup list: with "All" every group whose
// name holds every filter word, with "Fav" only the favourites among them;
// sorted by name (ignoring case), by article count, or posting not allowed
// before allowed.
class GroupListFilter : public QSortFilterProxyModel {
  Q_OBJECT
public:
  explicit GroupListFilter(GroupListModel &groups, QObject *parent = nullptr);

  void setWords(const QStringList &words, bool caseInsensitive);
  void setFavouritesOnly(bool on);
  bool favouritesOnly() const { return m_favouritesOnly; }
  // '<shown>/<all>' for NG_statuslabel.
  QString statusText() const;

protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
  bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
  GroupListModel &m_groups;
  QStringList m_words;
  bool m_caseInsensitive = true;
  bool m_favouritesOnly = false;
};
