/*
 * Presents the tree of TPar2Row records to Qt views. Each valid index carries its record's
 * pointer, and row numbers are found by searching the siblings. Changes to the tree compute their
 * positions first, then alter the vectors between Qt's begin and end calls. Because unique_ptr
 * holds the records, their addresses survive inserts and moves and end only with removal.
 */
#include "postprocess/TPar2RowModel.h"

#include <QLocale>

TPar2RowModel::TPar2RowModel(QObject *parent) : QAbstractItemModel(parent) {}
TPar2RowModel::~TPar2RowModel() = default;

TPar2Row *TPar2RowModel::RowAt(const QModelIndex &Index) const {
  return Index.isValid() ? static_cast<TPar2Row *>(Index.internalPointer()) : nullptr;
}

TPar2Row *TPar2RowModel::SetRowAt(int Row) const {
  return Row >= 0 && Row < int(m_rows.size()) ? m_rows[size_t(Row)].get() : nullptr;
}

TPar2Row *TPar2RowModel::RowOfSet(const TPar2 *Set) const {
  for (const auto &row : m_rows) {
    if (row->Set == Set) {
      return row.get();
    }
  }
  return nullptr;
}

QModelIndex TPar2RowModel::IndexOf(const TPar2Row *Row, int Column) const {
  if (!Row) {
    return {};
  }
  // Searched each time because a stored row number would go stale with every insert, move or
  // removal; the cost grows with the number of siblings.
  const auto &siblings = Row->Parent ? Row->Parent->Children : m_rows;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == Row) {
      return createIndex(int(i), Column, const_cast<TPar2Row *>(Row));
    }
  }
  return {};
}

QModelIndex TPar2RowModel::index(int row, int column, const QModelIndex &parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) {
    return {};
  }
  const TPar2Row *up = RowAt(parent);
  // Only column 0 has children, in agreement with rowCount.
  if (parent.isValid() && (!up || parent.column() != 0)) {
    return {};
  }
  const auto &rows = up ? up->Children : m_rows;
  if (row >= int(rows.size())) {
    return {};
  }
  return createIndex(row, column, rows[size_t(row)].get());
}

QModelIndex TPar2RowModel::parent(const QModelIndex &child) const {
  const TPar2Row *row = RowAt(child);
  // Gives the parent's index in column 0, the one column that index() accepts as a parent.
  return row && row->Parent ? IndexOf(row->Parent) : QModelIndex();
}

int TPar2RowModel::rowCount(const QModelIndex &parent) const {
  if (!parent.isValid()) {
    return int(m_rows.size());
  }
  if (parent.column() != 0) {
    return 0;
  }
  return int(RowAt(parent)->Children.size());
}

int TPar2RowModel::columnCount(const QModelIndex &) const {
  return ColumnCount;
}

QVariant TPar2RowModel::data(const QModelIndex &index, int role) const {
  const TPar2Row *row = RowAt(index);
  if (!row) {
    return {};
  }
  switch (role) {
  case RowRole:
    // The pointer travels as an integer and is valid only until the row is removed.
    return QVariant::fromValue(quintptr(row));
  case HiddenRole:
    return row->Hidden;
  case StatusRole:
    return row->Status;
  case ProgressRole:
    return row->Progress;
  case PercentRole:
    return row->Percent;
  case Qt::DisplayRole:
    switch (index.column()) {
    case ColName:
      return row->Name;
    case ColSize:
      return QLocale().toString(row->Size);
    case ColBlocks:
      return row->Blocks;
    case ColNeeded:
      return row->Needed;
    case ColStatus:
      return row->RowKind == TPar2Row::SetRow ? Par2ProgressText(row->Progress) : QString();
    case ColInfo:
      return row->Info;
    default:
      return {};
    }
  default:
    return {};
  }
}

QVariant TPar2RowModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
    return {};
  }
  static const char *names[ColumnCount] = {"Name", "Size", "Blocks", "Needed", "Status", "Info"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(names[section]) : QVariant();
}

TPar2Row *TPar2RowModel::AppendSetRow(std::unique_ptr<TPar2Row> Row) {
  const int at = int(m_rows.size());
  beginInsertRows({}, at, at);
  Row->Parent = nullptr;
  Row->RowKind = TPar2Row::SetRow;
  m_rows.push_back(std::move(Row));
  endInsertRows();
  return m_rows.back().get();
}

TPar2Row *TPar2RowModel::AppendChildRow(TPar2Row *SetRow, std::unique_ptr<TPar2Row> Row) {
  const bool file = Row->RowKind == TPar2Row::FileRow;
  // FileRows is also the position of the first volume row: with 3 files and 2 volumes, a new file
  // goes in at 3 and a new volume at 5.
  const int at = file ? SetRow->FileRows : int(SetRow->Children.size());
  beginInsertRows(IndexOf(SetRow), at, at);
  Row->Parent = SetRow;
  // Taken before the move below empties Row.
  TPar2Row *raw = Row.get();
  SetRow->Children.insert(SetRow->Children.begin() + at, std::move(Row));
  if (file) {
    ++SetRow->FileRows;
  }
  endInsertRows();
  return raw;
}

void TPar2RowModel::RowChanged(TPar2Row *Row) {
  const QModelIndex first = IndexOf(Row, 0);
  if (first.isValid()) {
    emit dataChanged(first, IndexOf(Row, ColumnCount - 1));
  }
}

int TPar2RowModel::RemoveSetRow(TPar2Row *Row) {
  const QModelIndex at = IndexOf(Row);
  // A null Row gives an invalid index, so the first test also protects the access to Parent.
  if (!at.isValid() || Row->Parent) {
    return -1;
  }
  const int n = at.row();
  beginRemoveRows({}, n, n);
  // Destroys the record and its children; Row dangles from here on.
  m_rows.erase(m_rows.begin() + n);
  endRemoveRows();
  int select = -1;
  // Uses the numbering after the removal: of three rows, removing row 1 selects 1, the former row
  // 2, and removing row 2 selects 1, the one before it.
  if (n < int(m_rows.size())) {
    select = n;
  } else if (n > 0) {
    select = n - 1;
  }
  emit selectRowRequested(select);
  return select;
}

bool TPar2RowModel::MoveRowBefore(TPar2Row *Row, int Before) {
  const QModelIndex at = IndexOf(Row);
  if (!at.isValid()) {
    return false;
  }
  auto &siblings = Row->Parent ? Row->Parent->Children : m_rows;
  int first = 0;
  int end = int(siblings.size());
  if (Row->Parent) {
    // A file row stays among the file rows, a volume row among the volumes.
    if (Row->RowKind == TPar2Row::FileRow) {
      end = Row->Parent->FileRows;
    } else {
      first = Row->Parent->FileRows;
    }
  }
  const int from = at.row();
  // Keeps the target inside the row's own group: with 3 files and 2 volumes, a file asked to go
  // before 5 goes before 3.
  Before = qBound(first, Before, end);
  // Both targets leave the order as it is, and beginMoveRows refuses them.
  if (Before == from || Before == from + 1) {
    return false;
  }
  // For a top-level row the parent is null, which gives the invalid index that stands for the
  // root.
  const QModelIndex parentIndex = IndexOf(Row->Parent);
  beginMoveRows(parentIndex, from, from, parentIndex, Before);
  std::unique_ptr<TPar2Row> moving = std::move(siblings[size_t(from)]);
  siblings.erase(siblings.begin() + from);
  // Before counts with the moving row still in place, as beginMoveRows expects, but the erase
  // shifts later rows down by one: moving row 1 before 4 inserts at 3.
  const int to = Before > from ? Before - 1 : Before;
  siblings.insert(siblings.begin() + to, std::move(moving));
  endMoveRows();
  return true;
}
