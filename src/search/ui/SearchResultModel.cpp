/*
 * Maps a two-level tree onto record numbers: m_rows holds the top rows with their lists of file
 * records, and data() turns an index into a record number and asks the tab's function for the
 * rest. An index carries its parent in the internal id: a file row under top row 5 has id 6, and
 * parent() gets 5 back as 6 - 1. This holds because rows are appended or all cleared; removing or
 * inserting one in the middle would leave file rows' ids pointing at the wrong parent.
 */
#include "search/ui/SearchResultModel.h"

namespace {
// Internal ids: 0 for a top row, top row + 1 for a file row.
constexpr quintptr TopId = 0;
} // namespace

SearchResultModel::SearchResultModel(const QStringList &headers, DataFunction data, QObject *parent)
    : QAbstractItemModel(parent), m_headers(headers), m_data(std::move(data)) {}

void SearchResultModel::clear() {
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

void SearchResultModel::appendRows(const QList<int> &records) {
  if (records.isEmpty()) {
    return;
  }
  // The last row is inclusive: 2 records after 3 rows give 3 to 4. An empty list would end before
  // its start, hence the return above.
  beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + records.size() - 1));
  for (int r : records) {
    m_rows.append(Row{r, {}});
  }
  endInsertRows();
}

// Scans the top rows in turn; a file row's record is not found and gives -1.
int SearchResultModel::topRowOf(int record) const {
  for (int i = 0; i < m_rows.size(); ++i) {
    if (m_rows.at(i).record == record) {
      return i;
    }
  }
  return -1;
}

bool SearchResultModel::hasChildren(int record) const {
  const int row = topRowOf(record);
  return row >= 0 && !m_rows.at(row).children.isEmpty();
}

void SearchResultModel::appendChildren(int parentRecord, const QList<int> &records) {
  const int row = topRowOf(parentRecord);
  if (row < 0 || records.isEmpty()) {
    return;
  }
  QList<int> &children = m_rows[row].children;
  // The parent index is in column 0, the column for which rowCount() reports children.
  beginInsertRows(index(row, 0), int(children.size()), int(children.size() + records.size() - 1));
  children += records;
  endInsertRows();
}

QModelIndex SearchResultModel::index(int row, int column, const QModelIndex &parent) const {
  if (column < 0 || column >= m_headers.size() || row < 0) {
    return {};
  }
  if (!parent.isValid()) {
    return row < m_rows.size() ? createIndex(row, column, TopId) : QModelIndex();
  }
  // File rows have no rows below them.
  if (parent.internalId() != TopId || parent.row() >= m_rows.size() ||
      row >= m_rows.at(parent.row()).children.size()) {
    return {};
  }
  return createIndex(row, column, quintptr(parent.row()) + 1);
}

QModelIndex SearchResultModel::parent(const QModelIndex &child) const {
  if (!child.isValid() || child.internalId() == TopId) {
    return {};
  }
  return createIndex(int(child.internalId() - 1), 0, TopId);
}

int SearchResultModel::rowCount(const QModelIndex &parent) const {
  if (!parent.isValid()) {
    return int(m_rows.size());
  }
  if (parent.internalId() != TopId || parent.column() != 0 || parent.row() >= m_rows.size()) {
    return 0;
  }
  return int(m_rows.at(parent.row()).children.size());
}

int SearchResultModel::columnCount(const QModelIndex &) const {
  return int(m_headers.size());
}

QVariant SearchResultModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid()) {
    return {};
  }
  int record = -1;
  if (index.internalId() == TopId) {
    // For a row out of range value() gives a default Row with record -1, which ends below as no
    // value.
    record = m_rows.value(index.row()).record;
  } else {
    record = m_rows.value(int(index.internalId() - 1)).children.value(index.row(), -1);
  }
  if (record < 0) {
    return {};
  }
  if (role == RecordRole) {
    return record;
  }
  return m_data(record, index.column(), role);
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole) {
    return m_headers.value(section);
  }
  if (orientation == Qt::Horizontal && role == Qt::ToolTipRole) {
    return m_hints.value(section);
  }
  return {};
}

bool SearchResultModel::setHeaderData(int section, Qt::Orientation orientation,
                                      const QVariant &value, int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= m_headers.size()) {
    return false;
  }
  if (role == Qt::DisplayRole) {
    m_headers[section] = value.toString();
  } else if (role == Qt::ToolTipRole) {
    // Hints grow on demand: a hint for column 4 in an empty list first adds five empty entries,
    // then sets the last.
    while (m_hints.size() <= section) {
      m_hints << QString();
    }
    m_hints[section] = value.toString();
  } else {
    return false;
  }
  emit headerDataChanged(Qt::Horizontal, section, section);
  return true;
}
