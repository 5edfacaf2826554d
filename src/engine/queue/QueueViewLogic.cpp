// What the queue view's events do to the queue: sorting by column and by
// header click, the double click, the in-place edit, the age refresh and
// moving rows by dragging them inside the tree.
#include "engine/queue/QueueEditCommands.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DateUtils.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/SubjectUtils.h"

#include <QElapsedTimer>
#include <QSet>

#include <algorithm>

namespace {

template <typename T> int threeWay(T a, T b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// A folder whose last name is `oldName` (in any case) gets `newName` in its
// place and a closing '/'; any other folder stays.
bool renameLastFolder(QString &folder, const QString &oldName, const QString &newName) {
  QString parent;
  QString last;
  SplitLastFolder(folder, parent, last);
  if (last.compare(oldName, Qt::CaseInsensitive) != 0) {
    return false;
  }
  folder = parent + QLatin1Char('/') + newName + QLatin1Char('/');
  return true;
}

} // namespace

const QString &QueueModel::DisplayFileName(QueueTreeNode *file) {
  if (file->FileName.isEmpty()) {
    ExtractFileNameFromSubject(file->Name, file->FileName);
  }
  return file->FileName;
}

int QueueModel::downtreeCompareNodes(QueueTreeNode *a, QueueTreeNode *b, int column) const {
  switch (column) {
  case ColSubject:
    if (settings().FilenameMode && a->isFile()) {
      return DisplayFileName(a).compare(DisplayFileName(b), Qt::CaseInsensitive);
    }
    return a->Name.compare(b->Name, Qt::CaseInsensitive);
  case ColSize:
    return threeWay(a->Remaining, b->Remaining);
  case ColParts:
    return threeWay(a->AvailableParts, b->AvailableParts);
  case ColAge:
  case ColPostedOn:
    return threeWay(a->PostDate, b->PostDate);
  case ColGroup:
    return a->Groups.compare(b->Groups, Qt::CaseInsensitive);
  case ColPoster:
    return a->Poster.compare(b->Poster, Qt::CaseInsensitive);
  default:
    return 0;
  }
}

void QueueModel::reorder(const std::function<void()> &change) {
  if (m_updateDepth > 0) {
    change();
    return;
  }
  emit layoutAboutToBeChanged();
  const QModelIndexList before = persistentIndexList();
  change();
  QModelIndexList after;
  after.reserve(before.size());
  for (const QModelIndex &index : before) {
    QueueTreeNode *node = nodeForIndex(index);
    after.append(node ? indexForNode(node, index.column()) : QModelIndex());
  }
  changePersistentIndexList(before, after);
  emit layoutChanged();
}

namespace {

// The sort key of one row, read once before the sort: a number, or a view
// of one of the node's texts (the node outlives the sort). Sorting the keys
// in one contiguous array, instead of reaching into the nodes at every
// comparison, keeps a sort of 100,000 files well inside a frame or two.
struct SortKey {
  double number = 0; // sizes stay exact below 2^53 bytes
  QStringView text;
  int place = 0; // the row before the sort: ties keep their order
};

bool textColumn(int column) {
  return column == QueueModel::ColSubject || column == QueueModel::ColGroup ||
         column == QueueModel::ColPoster;
}

SortKey keyOf(QueueTreeNode *node, int column, int place, bool byFileName) {
  SortKey k;
  k.place = place;
  switch (column) {
  case QueueModel::ColSubject:
    k.text = byFileName && node->isFile() ? QStringView(QueueModel::DisplayFileName(node))
                                          : QStringView(node->Name);
    break;
  case QueueModel::ColGroup:
    k.text = node->Groups;
    break;
  case QueueModel::ColPoster:
    k.text = node->Poster;
    break;
  case QueueModel::ColSize:
    k.number = double(node->Remaining);
    break;
  case QueueModel::ColParts:
    k.number = node->AvailableParts;
    break;
  case QueueModel::ColAge:
  case QueueModel::ColPostedOn:
    k.number = node->PostDate;
    break;
  default:
    break;
  }
  return k;
}

// Stable: equal keys keep their order, whichever the direction (as
// downtreeCompareNodes with std::stable_sort did).
void sortNodes(std::vector<std::unique_ptr<QueueTreeNode>> &list, int column, Qt::SortOrder order,
               bool byFileName) {
  if (list.size() < 2 ||
      !(textColumn(column) || column == QueueModel::ColSize || column == QueueModel::ColParts ||
        column == QueueModel::ColAge || column == QueueModel::ColPostedOn)) {
    return; // a column without an order changes nothing
  }
  std::vector<SortKey> keys;
  keys.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    keys.push_back(keyOf(list[i].get(), column, int(i), byFileName));
  }
  const bool text = textColumn(column);
  const bool ascending = order == Qt::AscendingOrder;
  std::sort(keys.begin(), keys.end(), [text, ascending](const SortKey &a, const SortKey &b) {
    int c = 0;
    if (text) {
      c = QtPrivate::compareStrings(a.text, b.text, Qt::CaseInsensitive);
    } else {
      c = a.number < b.number ? -1 : (b.number < a.number ? 1 : 0);
    }
    if (c != 0) {
      return ascending ? c < 0 : c > 0;
    }
    return a.place < b.place;
  });
  std::vector<std::unique_ptr<QueueTreeNode>> sorted;
  sorted.reserve(list.size());
  for (const SortKey &k : keys) {
    sorted.push_back(std::move(list[size_t(k.place)]));
  }
  list.swap(sorted);
}

} // namespace

void QueueModel::sortFilesInPlace(QueueTreeNode *collection, int column, Qt::SortOrder order) {
  sortNodes(collection->m_children, column, order, settings().FilenameMode);
  renumber(collection->m_children, 0);
  collection->m_fileCursor = 0;
  m_collectionCursor = qMin(m_collectionCursor, collection->m_row);
  collection->Dirty = true;
}

void QueueModel::SortFiles(QueueTreeNode *collection, int column, Qt::SortOrder order) {
  if (!collection || !collection->isCollection()) {
    return;
  }
  reorder([&] { sortFilesInPlace(collection, column, order); });
}

void QueueModel::SortCollections(int column, Qt::SortOrder order) {
  reorder([&] {
    sortNodes(m_collections, column, order, settings().FilenameMode);
    renumber(m_collections, 0);
    m_collectionCursor = 0;
  });
}

void QueueModel::downtreeHeaderClick(int column, const QList<QueueTreeNode *> &selection) {
  if (selection.isEmpty() && !settings().AllowRootnodesSort) {
    return;
  }
  if (column == m_sortColumn && m_sortOrder == Qt::DescendingOrder) {
    restoreUserOrder();
    return;
  }
  if (column == m_sortColumn) {
    m_sortOrder = Qt::DescendingOrder;
  } else {
    m_sortColumn = column;
    m_sortOrder = Qt::AscendingOrder;
  }
  if (selection.isEmpty()) {
    m_userOrder.keepRoots(m_collections);
    SortCollections(m_sortColumn, m_sortOrder);
    return;
  }
  if (selection.first()->isFile()) {
    QueueTreeNode *collection = selection.first()->parent();
    m_userOrder.keepFiles(collection->Id, collection->m_children);
    SortFiles(collection, m_sortColumn, m_sortOrder);
    return;
  }
  // One layout change for all of them: the view lays its rows out once.
  reorder([&] {
    for (QueueTreeNode *node : selection) {
      if (node->isCollection()) { // files among them are passed over
        m_userOrder.keepFiles(node->Id, node->m_children);
        sortFilesInPlace(node, m_sortColumn, m_sortOrder);
      }
    }
  });
}

void QueueModel::restoreUserOrder() {
  m_sortColumn = -1;
  m_sortOrder = Qt::AscendingOrder;
  reorder([&] {
    m_userOrder.restore(
        m_collections, [](QueueTreeNode *c) -> QueueUserOrder::Nodes & { return c->m_children; },
        [&](QueueTreeNode *c) {
          renumber(c->m_children, 0);
          c->m_fileCursor = 0;
          c->Dirty = true;
        });
    renumber(m_collections, 0);
    m_collectionCursor = 0;
  });
}

void QueueModel::userMovedWhileSorted(const QueueTreeNode *node) {
  if (m_userOrder.empty()) {
    return;
  }
  if (node->isCollection()) {
    m_userOrder.dropRoots();
  } else if (node->m_parent) {
    m_userOrder.dropFiles(node->m_parent->Id);
  }
  if (m_userOrder.empty()) {
    m_sortColumn = -1;
    m_sortOrder = Qt::AscendingOrder;
  }
}

void QueueModel::downtreeDblClick(const QList<QueueTreeNode *> &selection) {
  if (selection.size() != 1) {
    return;
  }
  QueueTreeNode *node = selection.first();
  BeginUpdate();
  if (node->isFile()) {
    if (node->State == FilePaused) {
      ResumeFile(node);
    } else if (IsServableFileState(node->State)) {
      PauseFile(node);
    }
  } else if (!settings().Dblclicktogglesexpcoll) {
    PauseResumeCollection(node, true, false);
  }
  EndUpdate();
  if (m_services) {
    m_services->Updatequeuesizepanel();
  }
}

void QueueModel::downtreeNewText(QueueTreeNode *node, int column, const QString &text) {
  if (!node || !node->isCollection()) {
    return;
  }
  if (column == ColExecute) {
    if (text != node->ExecuteCommand) {
      node->ExecuteCommand = text;
      node->Dirty = true;
      NodeChanged(node);
    }
    return;
  }
  if (column != ColSubject || text == node->Name) {
    return;
  }
  const QString name = SafeFilePath(text);
  if (name.isEmpty()) {
    return; // nothing of the text can name a folder: the old name stays
  }
  const QString oldName = node->Name;
  const QString oldDownloadDir = node->DownloadDir;
  const QString oldUnrarDir = node->UnrarDir;
  node->Name = name;
  node->Dirty = true;
  renameLastFolder(node->DownloadDir, oldName, name);
  renameLastFolder(node->UnrarDir, oldName, name);
  KeepFilledDownloadFolder(node, oldDownloadDir, oldUnrarDir);
  NodeChanged(node);
  if (checkPathLength(node) && m_services) {
    m_services->Updatequeuesizepanel();
  }
}

Qt::ItemFlags QueueModel::flags(const QModelIndex &index) const {
  if (!index.isValid()) {
    return Qt::NoItemFlags;
  }
  // Read from the index alone: the view asks for every row it lays out.
  const bool file = isFileIndex(index);
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!file && (index.column() == ColSubject || index.column() == ColExecute)) {
    f |= Qt::ItemIsEditable;
  }
  if (index.column() == ColSubject && file) {
    f |= Qt::ItemNeverHasChildren;
  }
  return f;
}

bool QueueModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  QueueTreeNode *node = nodeForIndex(index);
  if (!node || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) {
    return false;
  }
  downtreeNewText(node, index.column(), value.toString());
  return true;
}

qint64 QueueModel::DownloadqueueAge(const QDateTime &now) {
  QElapsedTimer timer;
  timer.start();
  LastAgeRefresh = now;
  for (const auto &coll : m_collections) {
    coll->AgeText = FormatAge(TDateTimeToDateTime(coll->PostDate), LastAgeRefresh);
    for (const auto &file : coll->m_children) {
      file->AgeText = FormatAge(TDateTimeToDateTime(file->PostDate), LastAgeRefresh);
    }
  }
  // Only the age column changed: the view keeps its selection and layout.
  if (m_updateDepth == 0 && !m_collections.empty()) {
    emit dataChanged(index(0, ColAge), index(collectionCount() - 1, ColAge));
    for (const auto &coll : m_collections) {
      if (coll->childCount() > 0) {
        const QModelIndex parent = indexForNode(coll.get());
        emit dataChanged(index(0, ColAge, parent), index(coll->childCount() - 1, ColAge, parent));
      }
    }
  }
  const qint64 ms = timer.elapsed();
  transmitmsg(true, QStringLiteral("Download queue list ageing done in %1ms").arg(ms), 0);
  return ms;
}

bool QueueModel::CanDropOn(const QList<QueueTreeNode *> &selection,
                           const QueueTreeNode *target) const {
  return target && !selection.isEmpty() && selection.first() &&
         selection.first()->parent() == target->parent();
}

void QueueModel::MoveBefore(const QList<QueueTreeNode *> &selection, QueueTreeNode *target) {
  if (!CanDropOn(selection, target)) {
    return;
  }
  QList<QueueTreeNode *> nodes = topmostSelection(selection);
  // Nodes of another level than the target cannot move in front of it.
  nodes.removeIf([&](QueueTreeNode *n) { return n == target || n->level() != target->level(); });
  for (QueueTreeNode *node : std::as_const(nodes)) {
    if (node->isFile() && node->parent() != target->parent()) {
      continue;
    }
    const int to = target->m_row;
    moveNode(node, node->m_row < to ? to - 1 : to);
    if (node->m_parent) {
      node->m_parent->Dirty = true;
    }
  }
}
