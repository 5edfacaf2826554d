/*
 * Holds the newsgroup records as a three-column table with a check box in the group column. The
 * records arrive complete through setGroups, or from a server through GroupListReady and
 * setServerList, which carries the check marks over by name. A tick in a view goes through setData
 * to setChecked, which also updates m_favourites. Check changes and a server list set
 * GroupListChanged; setGroups leaves it alone.
 */
#include "newsgroups/GroupListModel.h"

#include "foundation/Log.h"

#include <QSet>

GroupListModel::GroupListModel(QObject *parent)
    : QAbstractTableModel(parent), m_headers{QStringLiteral("Group"),
                                             QStringLiteral("Number of messages"),
                                             QStringLiteral("Posting allowed")} {}

int GroupListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_groups.size());
}

int GroupListModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant GroupListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_groups.size()) {
    return {};
  }
  const TNewsgroupRecord &g = m_groups.at(index.row());
  switch (role) {
  case Qt::DisplayRole:
    switch (index.column()) {
    case GroupColumn:
      return g.Name;
    case CountColumn:
      // Given as text for display only; GroupListFilter sorts by the number in the record.
      return QString::number(g.ArticleCount);
    case PostingColumn:
      return g.PostingAllowed ? m_yes : m_no;
    default:
      return {};
    }
  case Qt::CheckStateRole:
    return index.column() == GroupColumn ? QVariant(g.Checked ? Qt::Checked : Qt::Unchecked)
                                         : QVariant();
  case Qt::TextAlignmentRole:
    if (index.column() == CountColumn) {
      return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    if (index.column() == PostingColumn) {
      return int(Qt::AlignCenter);
    }
    return {};
  default:
    return {};
  }
}

bool GroupListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != GroupColumn) {
    return false;
  }
  setChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags GroupListModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == GroupColumn) {
    f |= Qt::ItemIsUserCheckable;
  }
  return f;
}

QVariant GroupListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return m_headers.at(section);
  }
  if (role == Qt::TextAlignmentRole) {
    return int(section == CountColumn     ? Qt::AlignRight | Qt::AlignVCenter
               : section == PostingColumn ? Qt::AlignCenter
                                          : Qt::AlignLeft | Qt::AlignVCenter);
  }
  return {};
}

bool GroupListModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                   int role) {
  // Translated titles arrive with the display role from WidgetTranslator, so it is accepted like
  // the edit role. Tool tips are refused.
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
      (role != Qt::EditRole && role != Qt::DisplayRole)) {
    return false;
  }
  m_headers[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

void GroupListModel::setGroups(const QList<TNewsgroupRecord> &groups) {
  beginResetModel();
  m_groups = groups;
  endResetModel();
  // Records that come already ticked bypass setChecked, so their names are added to m_favourites
  // here.
  for (const TNewsgroupRecord &g : groups) {
    if (g.Checked) {
      m_favourites.add(g.Name);
    }
  }
  GroupListLoaded = true;
}

void GroupListModel::setServerList(const QList<TGroupListEntry> &entries) {
  // The server's entries carry no check marks, so the ticked names must be collected before the
  // old records are cleared. A ticked group that is also in the new list comes back ticked; a new
  // name starts unticked.
  QSet<QString> favourites;
  for (const TNewsgroupRecord &g : std::as_const(m_groups)) {
    if (g.Checked) {
      favourites.insert(g.Name);
    }
  }
  beginResetModel();
  m_groups.clear();
  m_groups.reserve(entries.size());
  for (const TGroupListEntry &e : entries) {
    m_groups.append({favourites.contains(e.Name), e.Name, e.ArticleCount, e.Posting});
  }
  endResetModel();
  GroupListChanged = true;
  GroupListLoaded = true;
}

// The common path for check changes: it updates the record, m_favourites and the change flag
// together, then announces the one cell. A row out of range is ignored.
void GroupListModel::setChecked(int row, bool checked) {
  if (row < 0 || row >= m_groups.size()) {
    return;
  }
  TNewsgroupRecord &g = m_groups[row];
  GroupListChanged = true;
  g.Checked = checked;
  if (checked) {
    m_favourites.add(g.Name);
  } else {
    m_favourites.remove(g.Name);
  }
  const QModelIndex at = index(row, GroupColumn);
  emit dataChanged(at, at, {Qt::CheckStateRole});
}

void GroupListModel::setYesNoTexts(const QString &yes, const QString &no) {
  m_yes = yes;
  m_no = no;
  // The texts are looked up when a cell is drawn, so the whole posting column is announced as
  // changed. An empty list has no first or last row to name.
  if (!m_groups.isEmpty()) {
    emit dataChanged(index(0, PostingColumn), index(int(m_groups.size()) - 1, PostingColumn));
  }
}

void GroupListModel::GroupListReady(const QList<TGroupListEntry> &groups, int processed,
                                    int total) {
  // With 100 lines in total and 97 processed, the message reports 3; equal numbers report nothing.
  if (processed < total) {
    transmitmsg(
        false,
        QStringLiteral("The group list held %1 lines that name no group").arg(total - processed),
        1);
  }
  // The rows must be in place before the signal, which reports their new number and lets its
  // receivers read the new list.
  setServerList(groups);
  emit serverListArrived(int(m_groups.size()), total);
}
