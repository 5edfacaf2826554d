/*
 * Serves the connection rows to a view as a flat table, from a copy of the control's list. Sync
 * compares that copy with the current list and announces just the differences, so changes show
 * only after it has run. data translates texts on request; the copy keeps the workers' English.
 */
#include "engine/ui/ThreadRowsModel.h"

#include "engine/ui/ThreadRowTexts.h"

namespace {

// Sync relies on this to find changed rows: a displayed field left out of the comparison would go
// stale in the view.
bool sameRow(const TThreadRow &a, const TThreadRow &b) {
  return a.Number == b.Number && a.Action == b.Action && a.Description == b.Description &&
         a.Speed == b.Speed && a.Percent == b.Percent && a.Server == b.Server && a.Ssl == b.Ssl &&
         a.RowDisabled == b.RowDisabled;
}

// The speed a row shows: a worker without a task has nothing in transfer,
// whatever its mean over the last seconds still says.
QString shownSpeed(const TThreadRow &r) {
  // Both signs are needed: a negative percentage alone may belong to a task that has a
  // description. With percentage -1, a blank description and speed "12.5" the row shows "0.0"; a
  // speed of "-1" passes through, as data tests for it.
  const bool noTask = r.Percent.toInt() < 0 && r.Description.trimmed().isEmpty();
  if (noTask && r.Speed != QLatin1String("-1")) {
    return QStringLiteral("0.0");
  }
  return r.Speed;
}

} // namespace

ThreadRowsModel::ThreadRowsModel(const ConnectionControl &control, QObject *parent)
    : QAbstractTableModel(parent), m_control(control) {
  m_rows = control.rows();
}

int ThreadRowsModel::rowCount(const QModelIndex &parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : int(m_rows.size());
}

int ThreadRowsModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ThreadRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= ColumnCount) {
    return {};
  }
  return m_headers[section];
}

bool ThreadRowsModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value,
                                    int role) {
  if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount ||
      (role != Qt::DisplayRole && role != Qt::EditRole)) {
    return false;
  }
  m_headers[section] = value.toString();
  emit headerDataChanged(orientation, section, section);
  return true;
}

QVariant ThreadRowsModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) {
    return {};
  }
  const TThreadRow &r = m_rows[index.row()];
  switch (role) {
  case Qt::DisplayRole:
    switch (index.column()) {
    case ColNumber:
      return r.Number;
    case ColAction:
      return ThreadActionText(r.Action);
    case ColDescription:
      return ThreadDescriptionText(r.Description);
    case ColStatus:
      // A bar is painted while there is progress; the speed alone otherwise.
      if (r.Speed == QLatin1String("-1") || r.Percent.toInt() >= 0) {
        return QString();
      }
      return ThreadSpeedText(shownSpeed(r));
    case ColServer:
      return r.Server;
    default:
      return {};
    }
  case PercentRole:
    return r.Percent.toInt();
  case SpeedRole:
    // Unlike the display text, this keeps the full stop and has no caption around it.
    return shownSpeed(r);
  case DisabledRole:
    return r.RowDisabled != 0;
  case SslRole:
    return r.Ssl != 0;
  default:
    return {};
  }
}

void ThreadRowsModel::Sync() {
  const QList<TThreadRow> &now = m_control.rows();
  // Rows come and go at the end (connect, add, disconnect).
  if (now.size() < m_rows.size()) {
    // Going from 8 rows to 5 announces rows 5 to 7; the copy may shrink only between the begin and
    // end calls.
    beginRemoveRows({}, int(now.size()), int(m_rows.size()) - 1);
    m_rows.resize(now.size());
    endRemoveRows();
  } else if (now.size() > m_rows.size()) {
    // Going from 3 rows to 5 inserts rows 3 and 4.
    const int first = int(m_rows.size());
    beginInsertRows({}, first, int(now.size()) - 1);
    m_rows.append(now.mid(first));
    endInsertRows();
  }
  // Both lists are equally long by now, so one index fits both. If a row left from the middle, the
  // rows after it differ here and are refreshed in place.
  for (int i = 0; i < now.size(); ++i) {
    if (!sameRow(now[i], m_rows[i])) {
      m_rows[i] = now[i];
      emit dataChanged(index(i, 0), index(i, ColumnCount - 1));
    }
  }
}
