/*
 * Holds the log rows in a deque and announces each change to attached views. Rows enter at the end
 * and leave at the front, so a row's index shifts down whenever older ones are removed.
 */
#include "foundation/LogModel.h"

LogModel::LogModel(QObject *parent) : QAbstractListModel(parent) {}

int LogModel::rowCount(const QModelIndex &parent) const {
  // A flat list: rows have no children, so a valid parent has none.
  return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant LogModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size()) {
    return {};
  }
  const Row &row = m_rows[size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole:
    return row.text;
  case LevelRole:
    return int(row.level);
  default:
    return {};
  }
}

QHash<int, QByteArray> LogModel::roleNames() const {
  // Keeps the inherited names and adds "level" for delegates.
  QHash<int, QByteArray> names = QAbstractListModel::roleNames();
  names.insert(LevelRole, "level");
  return names;
}

void LogModel::appendRow(const QString &text, quint8 level) {
  const int row = int(m_rows.size());
  // Views require the begin call before the data changes and the end call after it.
  beginInsertRows(QModelIndex(), row, row);
  m_rows.push_back(Row{text, level});
  endInsertRows();
}

int LogModel::removeOldestAbove(int maxRows) {
  // 200 rows with maxRows 199 give an excess of 1; a negative maxRows counts as 0 and empties the
  // list.
  const int excess = int(m_rows.size()) - qMax(maxRows, 0);
  if (excess <= 0) {
    return 0;
  }
  // The last index is inclusive, hence the minus 1.
  beginRemoveRows(QModelIndex(), 0, excess - 1);
  m_rows.erase(m_rows.begin(), m_rows.begin() + excess);
  endRemoveRows();
  return excess;
}

void LogModel::clear() {
  beginResetModel();
  m_rows.clear();
  endResetModel();
}

QString LogModel::text(int row) const {
  return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].text : QString();
}

quint8 LogModel::level(int row) const {
  return row >= 0 && size_t(row) < m_rows.size() ? m_rows[size_t(row)].level : 0;
}
