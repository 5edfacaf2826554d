/*
 * A one-column list model that keeps names and check marks in two parallel lists, where the same
 * index means the same row. add and remove therefore change both lists between the begin and end
 * calls that tell the views. Check changes by name go through setData, so that one place stores
 * the mark and announces it.
 */
#include "newsgroups/FavouriteGroups.h"

int FavouriteGroups::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_names.size());
}

QVariant FavouriteGroups::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_names.size()) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return m_names.at(index.row());
  }
  if (role == Qt::CheckStateRole) {
    return m_checked.at(index.row()) ? Qt::Checked : Qt::Unchecked;
  }
  return {};
}

bool FavouriteGroups::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= m_names.size()) {
    return false;
  }
  // The value must be a Qt::CheckState: a plain true converts to 1, which is Qt::PartiallyChecked,
  // and would clear the mark.
  m_checked[index.row()] = value.toInt() == Qt::Checked;
  emit dataChanged(index, index, {Qt::CheckStateRole});
  return true;
}

Qt::ItemFlags FavouriteGroups::flags(const QModelIndex &index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable
                         : Qt::NoItemFlags;
}

QVariant FavouriteGroups::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return m_header;
  }
  return {};
}

bool FavouriteGroups::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                    int role) {
  // The display role is accepted beside the usual edit role because WidgetTranslator sets
  // translated column titles with it.
  if (section != 0 || orientation != Qt::Horizontal ||
      (role != Qt::EditRole && role != Qt::DisplayRole)) {
    return false;
  }
  m_header = value.toString();
  emit headerDataChanged(orientation, 0, 0);
  return true;
}

void FavouriteGroups::add(const QString &name) {
  // Names are unique, which lets the other methods find a row by name; adding one again keeps its
  // row and check mark.
  if (m_names.contains(name)) {
    return;
  }
  beginInsertRows({}, int(m_names.size()), int(m_names.size()));
  m_names.append(name);
  m_checked.append(false);
  endInsertRows();
}

void FavouriteGroups::remove(const QString &name) {
  const qsizetype at = m_names.indexOf(name);
  if (at < 0) {
    return;
  }
  beginRemoveRows({}, int(at), int(at));
  m_names.removeAt(at);
  m_checked.removeAt(at);
  endRemoveRows();
}

// Several rows may be checked at once; the topmost wins, so with the second and third checked the
// second is returned.
QString FavouriteGroups::firstChecked() const {
  for (qsizetype i = 0; i < m_names.size(); ++i) {
    if (m_checked.at(i)) {
      return m_names.at(i);
    }
  }
  return {};
}

void FavouriteGroups::setChecked(const QString &name, bool checked) {
  const qsizetype at = m_names.indexOf(name);
  if (at >= 0) {
    setData(index(int(at)), checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  }
}
