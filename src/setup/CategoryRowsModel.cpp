/*
 * Presents a list of categories as an editable table, one row each, working on its own list until
 * savedCategories hands back the result. flag and text map a column to a field of the category,
 * and both data and setData go through them, so reading and writing agree on the column. Changes
 * to the rows are wrapped in the model's begin and end calls, which keep attached views and their
 * selections in step.
 */
#include "setup/CategoryRowsModel.h"

#include <algorithm>

CategoryRowsModel::CategoryRowsModel(const QList<TCategory> &categories, QObject *parent)
    : QAbstractTableModel(parent), m_rows(categories) {
  // Captions and hints are looked up by column number, so both lists must follow the column order
  // and have an entry for each column. "+Group" and "+NZB" occur twice; the hints tell them apart.
  m_captions = {
      QStringLiteral("Delete"),       QStringLiteral("Name"),   QStringLiteral("Download folder"),
      QStringLiteral("+Group"),       QStringLiteral("+NZB"),   QStringLiteral("Unrar"),
      QStringLiteral("Unrar folder"), QStringLiteral("+Group"), QStringLiteral("+NZB"),
      QStringLiteral("Keywords")};
  m_hints = {
      QStringLiteral("Delete category"),
      QStringLiteral("Category name"),
      QStringLiteral("Set download folder"),
      QStringLiteral("Use group name as part of the download folder"),
      QStringLiteral("Use NZB name as part of the download folder"),
      QStringLiteral("To unrar?"),
      QStringLiteral("Set unrar folder"),
      QStringLiteral("Use group name as part of the unrar folder"),
      QStringLiteral("Use NZB name as part of the unrar folder"),
      QStringLiteral("Enter keywords separated with space or enter \"@\" followed by RegEx")};
}

// Trims a copy and leaves the table as it is. setData already trims what is typed, but categories
// given to the constructor or appendCategory come in untrimmed.
QList<TCategory> CategoryRowsModel::savedCategories() const {
  QList<TCategory> saved = m_rows;
  for (TCategory &c : saved) {
    c.Name = c.Name.trimmed();
    c.DownloadDir = c.DownloadDir.trimmed();
    c.UnrarDir = c.UnrarDir.trimmed();
    c.Keywords = c.Keywords.trimmed();
  }
  return saved;
}

void CategoryRowsModel::appendCategory(const TCategory &category) {
  beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
  m_rows.append(category);
  endInsertRows();
}

void CategoryRowsModel::deleteCategory(int row) {
  if (row < 0 || row >= m_rows.size()) {
    return;
  }
  beginRemoveRows({}, row, row);
  m_rows.removeAt(row);
  endRemoveRows();
}

void CategoryRowsModel::swapRows(int upper) {
  // Announced as the lower row moving up in front of the upper one: for upper 2, row 3 moves
  // before row 2. Callers must make sure that upper + 1 exists.
  beginMoveRows({}, upper + 1, upper + 1, {}, upper);
  m_rows.swapItemsAt(upper, upper + 1);
  endMoveRows();
}

// Works from the top and updates the list as it goes, so a block moves together: {2, 3} becomes
// {1, 3}, then {1, 2}. A row stays put under a selected one that could not move, so {0, 1, 3}
// gives {0, 1, 2}. The new positions are returned for reselecting.
QList<int> CategoryRowsModel::moveUp(QList<int> selected) {
  std::sort(selected.begin(), selected.end());
  for (int &row : selected) {
    if (row > 0 && row < m_rows.size() && !selected.contains(row - 1)) {
      swapRows(row - 1);
      --row;
    }
  }
  return selected;
}

QList<int> CategoryRowsModel::moveDown(QList<int> selected) {
  // From the bottom up, so the lower row of a block makes room first: with five rows {2, 3} ends
  // as {3, 4}. The result is sorted upwards again before it is returned.
  std::sort(selected.begin(), selected.end(), std::greater<>());
  for (int &row : selected) {
    if (row >= 0 && row + 1 < m_rows.size() && !selected.contains(row + 1)) {
      swapRows(row);
      ++row;
    }
  }
  std::sort(selected.begin(), selected.end());
  return selected;
}

bool CategoryRowsModel::isFlagColumn(int column) {
  return column == DownloadGroupColumn || column == DownloadNZBColumn || column == UnrarColumn ||
         column == UnrarGroupColumn || column == UnrarNZBColumn;
}

bool CategoryRowsModel::isTextColumn(int column) {
  return column == NameColumn || column == DownloadDirColumn || column == UnrarDirColumn ||
         column == KeywordsColumn;
}

// The pointer leads into the category passed in and lives no longer than it does; nullptr means
// the column holds no flag.
bool *CategoryRowsModel::flag(TCategory &c, int column) const {
  switch (column) {
  case DownloadGroupColumn:
    return &c.DownloadGroupName;
  case DownloadNZBColumn:
    return &c.DownloadNZBName;
  case UnrarColumn:
    return &c.Unrar;
  case UnrarGroupColumn:
    return &c.UnrarGroupName;
  case UnrarNZBColumn:
    return &c.UnrarNZBName;
  default:
    return nullptr;
  }
}

QString *CategoryRowsModel::text(TCategory &c, int column) const {
  switch (column) {
  case NameColumn:
    return &c.Name;
  case DownloadDirColumn:
    return &c.DownloadDir;
  case UnrarDirColumn:
    return &c.UnrarDir;
  case KeywordsColumn:
    return &c.Keywords;
  default:
    return nullptr;
  }
}

int CategoryRowsModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_rows.size());
}

int CategoryRowsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant CategoryRowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) {
    return {};
  }
  // A copy, because flag and text need a category they may change and this method is const.
  TCategory c = m_rows[index.row()];
  if (const bool *f = flag(c, index.column()); f && role == Qt::CheckStateRole) {
    return *f ? Qt::Checked : Qt::Unchecked;
  }
  if (const QString *t = text(c, index.column());
      t && (role == Qt::DisplayRole || role == Qt::EditRole)) {
    return *t;
  }
  return {};
}

bool CategoryRowsModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  if (!index.isValid() || index.row() >= m_rows.size()) {
    return false;
  }
  TCategory &c = m_rows[index.row()];
  // Only the full Checked state sets the flag; a partial check counts as off.
  if (bool *f = flag(c, index.column()); f && role == Qt::CheckStateRole) {
    *f = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {role});
    return true;
  }
  QString *t = text(c, index.column());
  if (t == nullptr || role != Qt::EditRole) {
    return false;
  }
  // Trimmed before the check, so the keywords that were tested are the ones stored. Refused
  // keywords leave the old ones in place, and the signal names the row.
  const QString typed = value.toString().trimmed();
  if (index.column() == KeywordsColumn && !IsValidCategoryKeywords(typed)) {
    emit keywordsRefused(index.row());
    return false;
  }
  *t = typed;
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags CategoryRowsModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  // A column that is neither flag nor text, such as the delete column, can only be selected.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (isFlagColumn(index.column())) {
    f |= Qt::ItemIsUserCheckable;
  }
  if (isTextColumn(index.column())) {
    f |= Qt::ItemIsEditable;
  }
  return f;
}

QVariant CategoryRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return {};
  }
  if (role == Qt::DisplayRole) {
    return m_captions.value(section);
  }
  if (role == Qt::ToolTipRole) {
    return m_hints.value(section);
  }
  return {};
}

bool CategoryRowsModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
    return false;
  }
  // Display and edit role both replace the caption. The range test above protects the indexing,
  // provided the lists have ColumnCount entries.
  if (role == Qt::DisplayRole || role == Qt::EditRole) {
    m_captions[section] = value.toString();
  } else if (role == Qt::ToolTipRole) {
    m_hints[section] = value.toString();
  } else {
    return false;
  }
  emit headerDataChanged(Qt::Horizontal, section, section);
  return true;
}
