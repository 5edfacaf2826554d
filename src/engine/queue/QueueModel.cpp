/*
 * Owns the queue's tree and hands out the next part to download without scanning the whole queue.
 * InsertCollection() and AppendFile() enter nodes into the id and key maps and into counts of
 * waiting parts; SetPartState(), SetPartRetry() and the two state setters keep those counts true,
 * so states must be changed through them. Cursors mark where the search may begin: they may stand
 * too low, never too high. FindNextWaitingSegment() picks a part, and StartSegment() then books it
 * as running. RemoveNode() takes everything back, and CheckIndex() recounts it all.
 */
#include "engine/queue/QueueModel.h"

#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>
#include <utility>

QueueModel::QueueModel(QObject *parent) : QAbstractItemModel(parent) {
  m_rowRefresh.setSingleShot(true);
  m_rowRefresh.setInterval(RowRefreshMs);
  connect(&m_rowRefresh, &QTimer::timeout, this, &QueueModel::FlushNodeChanges);
}

QueueModel::~QueueModel() = default;

// ---------------------------------------------------------------- tree

std::unique_ptr<QueueTreeNode> QueueModel::NewCollection() {
  auto node = std::make_unique<QueueTreeNode>();
  node->m_isCollection = true;
  return node;
}

std::unique_ptr<QueueTreeNode> QueueModel::NewFile() {
  auto node = std::make_unique<QueueTreeNode>();
  node->State = FileQueued;
  return node;
}

QueueTreeNode *QueueModel::AdoptFile(QueueTreeNode *detachedCollection,
                                     std::unique_ptr<QueueTreeNode> file) {
  // Builds up a collection before it enters the queue: no ids, counts or signals are touched, as
  // InsertCollection() does all that for every child. For a collection already in the queue use
  // AppendFile().
  if (!detachedCollection || !file) {
    return nullptr;
  }
  QueueTreeNode *raw = file.get();
  raw->m_isCollection = false;
  raw->m_parent = detachedCollection;
  raw->m_row = detachedCollection->childCount();
  detachedCollection->m_children.push_back(std::move(file));
  return raw;
}

std::vector<std::unique_ptr<QueueTreeNode>> &QueueModel::siblingsOf(QueueTreeNode *node) {
  return node->m_parent ? node->m_parent->m_children : m_collections;
}

void QueueModel::renumber(std::vector<std::unique_ptr<QueueTreeNode>> &list, int from) {
  for (size_t i = size_t(qMax(0, from)); i < list.size(); ++i) {
    list[i]->m_row = int(i);
  }
}

QueueTreeNode *QueueModel::InsertCollection(std::unique_ptr<QueueTreeNode> node, int row,
                                            const QString &idText) {
  if (!node) {
    return nullptr;
  }
  // A row out of range means the end of the list.
  if (row < 0 || row > collectionCount()) {
    row = collectionCount();
  }
  QueueTreeNode *raw = node.get();
  raw->m_isCollection = true;
  raw->m_parent = nullptr;
  // An id that is malformed or already taken is replaced, so every entry of m_ids keeps a single
  // owner.
  if (!IsValidNodeId(raw->Id) || m_ids.contains(raw->Id)) {
    raw->Id = NewNodeId(row, idText);
  }
  // Qt wants this call before the list changes. Inside a batch the reset covers it.
  if (m_updateDepth == 0) {
    beginInsertRows({}, row, row);
  }
  m_collections.insert(m_collections.begin() + row, std::move(node));
  // Must come before the files are counted, because markServable() reads the collection's row.
  renumber(m_collections, row);
  m_userOrder.collectionInserted(m_collections, row);
  m_ids.insert(raw->Id, raw);
  // Starts from zero, as attachFileCounters() adds each file's waiting parts below.
  raw->m_servableWaiting = 0;
  raw->m_fileCursor = 0;
  for (int i = 0; i < raw->childCount(); ++i) {
    QueueTreeNode *file = raw->child(i);
    file->m_parent = raw;
    file->m_isCollection = false;
    file->m_row = i;
    // Makes room for the longest of the three lists: 3 parts, 5 message ids and 4 sizes give 5.
    file->ResizeParts(
        std::max({file->PartCount(), int(file->MessageIds.size()), int(file->PartSizes.size())}));
    // Earlier files of this loop are already registered, so two files with the same id inside one
    // collection are told apart as well.
    if (!IsValidNodeId(file->Id) || m_ids.contains(file->Id)) {
      file->Id = NewNodeId(i, file->Name);
    }
    registerTree(file);
    // The order matters: attachFileCounters() adds the m_waiting that rebuildFileIndex() has just
    // counted.
    rebuildFileIndex(file);
    attachFileCounters(file);
  }
  // With the cursor at 5 and an insert at row 2, the search would skip the new collection; the
  // cursor goes back to 2.
  m_collectionCursor = qMin(m_collectionCursor, row);
  if (m_updateDepth == 0) {
    endInsertRows();
  }
  return raw;
}

QueueTreeNode *QueueModel::AppendFile(QueueTreeNode *collection,
                                      std::unique_ptr<QueueTreeNode> node) {
  if (!collection || !collection->isCollection() || !node) {
    return nullptr;
  }
  QueueTreeNode *raw = node.get();
  const int row = collection->childCount();
  raw->m_isCollection = false;
  raw->m_parent = collection;
  raw->m_row = row;
  raw->ResizeParts(
      std::max({raw->PartCount(), int(raw->MessageIds.size()), int(raw->PartSizes.size())}));
  if (!IsValidNodeId(raw->Id) || m_ids.contains(raw->Id)) {
    raw->Id = NewNodeId(row, raw->Name);
  }
  if (m_updateDepth == 0) {
    beginInsertRows(indexForNode(collection), row, row);
  }
  // The row is always the last one, so no sibling needs a new number. The file cursor is lowered
  // by markServable() if the file has parts to hand out.
  collection->m_children.push_back(std::move(node));
  registerTree(raw);
  rebuildFileIndex(raw);
  attachFileCounters(raw);
  if (m_updateDepth == 0) {
    endInsertRows();
  }
  return raw;
}

void QueueModel::registerTree(QueueTreeNode *file) {
  m_ids.insert(file->Id, file);
  QueueIndex.Add(file->ItemKey, file);
}

void QueueModel::forgetFile(QueueTreeNode *file) {
  QueueIndex.Remove(file->ItemKey, file);
  // An entry is dropped only if it points to this very node, so another node under the same id
  // keeps its own.
  if (DecodeIndex.Find(file->Id) == file) {
    DecodeIndex.Remove(file->Id);
  }
  auto it = m_ids.find(file->Id);
  if (it != m_ids.end() && it.value() == file) {
    m_ids.erase(it);
  }
}

void QueueModel::unregisterTree(QueueTreeNode *node) {
  if (node->isCollection()) {
    for (int i = 0; i < node->childCount(); ++i) {
      // Runs while the file still has its parent and State, since both decide which counts it is
      // taken out of.
      detachFileCounters(node->child(i));
      forgetFile(node->child(i));
    }
    auto it = m_ids.find(node->Id);
    if (it != m_ids.end() && it.value() == node) {
      m_ids.erase(it);
    }
  } else {
    detachFileCounters(node);
    forgetFile(node);
  }
}

void QueueModel::RemoveNode(QueueTreeNode *node) {
  if (!node) {
    return;
  }
  QueueTreeNode *parentNode = node->m_parent;
  auto &list = siblingsOf(node);
  const int row = node->m_row;
  // The stored row must lead back to this node. That turns away a detached node, whose row would
  // otherwise name some other entry.
  if (row < 0 || size_t(row) >= list.size() || list[size_t(row)].get() != node) {
    return;
  }
  if (m_updateDepth == 0) {
    beginRemoveRows(parentNode ? indexForNode(parentNode) : QModelIndex(), row, row);
  }
  unregisterTree(node);
  // Ownership moves to a local, so the node lives until the function ends, after endRemoveRows()
  // has told the views.
  std::unique_ptr<QueueTreeNode> owned = std::move(list[size_t(row)]);
  list.erase(list.begin() + row);
  renumber(list, row);
  if (parentNode) {
    // Later rows move down by one. With the cursor at 5 and row 2 removed, the old row 5 is now 4
    // and would be missed, so the cursor drops to 2.
    parentNode->m_fileCursor = qMin(parentNode->m_fileCursor, row);
  } else {
    m_collectionCursor = qMin(m_collectionCursor, row);
  }
  if (m_updateDepth == 0) {
    endRemoveRows();
  }
}

void QueueModel::Clear() {
  beginResetModel();
  // Destroys all nodes; the maps cleared below would otherwise keep pointers to them.
  m_collections.clear();
  m_ids.clear();
  m_changedIds.clear();
  QueueIndex.Clear();
  DecodeIndex.Clear();
  QueueRemainingBytes = 0;
  m_activeWaiting = 0;
  m_collectionCursor = 0;
  m_userOrder.clear();
  m_sortColumn = -1;
  endResetModel();
}

// ---------------------------------------------------------------- ids

bool QueueModel::IsValidNodeId(const QString &id) {
  // The form NewNodeId() produces: 32 hex digits in lower case. Upper case is refused.
  if (id.size() != 32) {
    return false;
  }
  return std::all_of(id.begin(), id.end(), [](QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
  });
}

QString QueueModel::NewNodeId(int index, const QString &text) const {
  const QByteArray base =
      (QString::number(index) + QString::number(LocalUnixTime(*m_clock)) + text).toUtf8();
  QByteArray input = base;
  // On a clash the hash is taken again with 1, 2 and so on appended to the same base until the id
  // is free. The id is not reserved here: the caller must enter it in m_ids before asking for
  // another.
  for (int salt = 1;; ++salt) {
    const QString id =
        QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Md5).toHex());
    if (!m_ids.contains(id)) {
      return id;
    }
    input = base + QByteArray::number(salt);
  }
}

QueueTreeNode *QueueModel::FindNodeById(const QString &id) const {
  return m_ids.value(id);
}

QueueTreeNode *QueueModel::FindCollectionById(const QString &Id) const {
  QueueTreeNode *node = m_ids.value(Id);
  return node && node->isCollection() ? node : nullptr;
}

QueueTreeNode *QueueModel::FindFileById(const QString &Id) const {
  QueueTreeNode *node = m_ids.value(Id);
  return node && node->isFile() ? node : nullptr;
}

// ---------------------------------------------------------------- counters and index

bool QueueModel::IsServed(const QueueTreeNode *file) const {
  return IsServableFileState(file->State) && file->m_parent &&
         file->m_parent->State == CollectionActive;
}

qint64 QueueModel::outstanding(const QueueTreeNode *file) const {
  // In a file Remaining is the whole and Size the part already in: 400 and 150 leave 250 bytes to
  // come.
  return file->Remaining - file->Size;
}

void QueueModel::rebuildFileIndex(QueueTreeNode *file) {
  file->m_waiting = 0;
  // 0 is always a valid start for the cursor; firstDuePart() moves it up. The retry set holds the
  // waiting parts that have a retry time, and the cursor looks after those without one.
  file->m_freshCursor = 0;
  file->m_retryWaiting.clear();
  for (int i = 0; i < file->PartCount(); ++i) {
    if (file->PartStates[i] == PartWaiting) {
      ++file->m_waiting;
      if (file->RetryTimes[i] != 0) {
        file->m_retryWaiting.insert(i);
      }
    }
  }
}

void QueueModel::attachFileCounters(QueueTreeNode *file) {
  if (IsServableFileState(file->State)) {
    addServable(file->m_parent, file->m_waiting);
  }
  // Bytes count only while the file is servable and its collection active, whereas the
  // collection's waiting count above ignores the collection's state.
  if (IsServed(file)) {
    QueueRemainingBytes += outstanding(file);
  }
  markServable(file);
}

void QueueModel::detachFileCounters(QueueTreeNode *file) {
  if (IsServableFileState(file->State)) {
    addServable(file->m_parent, -file->m_waiting);
  }
  if (IsServed(file)) {
    QueueRemainingBytes -= outstanding(file);
  }
}

void QueueModel::addServable(QueueTreeNode *collection, qint64 delta) {
  // The collection keeps its count in any state, so SetCollectionState() can add or subtract it as
  // a whole instead of walking the files.
  collection->m_servableWaiting += delta;
  if (collection->State == CollectionActive) {
    m_activeWaiting += delta;
  }
}

void QueueModel::markServable(QueueTreeNode *file) {
  QueueTreeNode *coll = file->m_parent;
  // Lowering a cursor too far costs only a longer search, so the collection's state need not be
  // tested. Failing to lower it would hide the parts.
  if (!coll || file->m_waiting == 0 || !IsServableFileState(file->State)) {
    return;
  }
  coll->m_fileCursor = qMin(coll->m_fileCursor, file->m_row);
  m_collectionCursor = qMin(m_collectionCursor, coll->m_row);
}

void QueueModel::SetPartState(QueueTreeNode *file, int part, char state) {
  if (!file || part < 0 || part >= file->PartCount()) {
    return;
  }
  const char old = file->PartStates[part];
  if (old == state) {
    return;
  }
  const bool servable = IsServableFileState(file->State) && file->m_parent;
  // The old state is taken out of the books first and the new one entered after, so each change
  // moves the counts by exactly one. RunningParts is not kept here.
  if (old == PartWaiting) {
    --file->m_waiting;
    if (servable) {
      addServable(file->m_parent, -1);
    }
    file->m_retryWaiting.erase(part);
  }
  if (old == PartFetching) {
    file->m_fetchingGroups.erase(part);
  }
  // A part that is finished with needs no memory of failed groups. One that goes back to waiting
  // keeps it for firstDuePart().
  if (state == PartDone || state == PartGivenUp) {
    file->m_failedGroups.erase(part);
  }
  file->PartStates[part] = state;
  if (state == PartWaiting) {
    ++file->m_waiting;
    if (servable) {
      addServable(file->m_parent, 1);
    }
    // Relies on the retry time as it stands now. If SetPartRetry() changes it later, that call
    // moves the part between the set and the cursor itself.
    if (file->RetryTimes[part] != 0) {
      file->m_retryWaiting.insert(part);
    } else {
      file->m_freshCursor = qMin(file->m_freshCursor, part);
    }
    markServable(file);
  }
}

void QueueModel::SetPartRetry(QueueTreeNode *file, int part, qint32 count, double time) {
  if (!file || part < 0 || part >= file->PartCount()) {
    return;
  }
  file->RetryCounts[part] = count;
  const double old = file->RetryTimes[part];
  file->RetryTimes[part] = time;
  // The books change only when a waiting part gains or loses its retry time. Moving from one time
  // to another leaves it in the set, and a part in another state is sorted in when it returns to
  // waiting.
  if (file->PartStates[part] != PartWaiting || (old == 0) == (time == 0)) {
    return;
  }
  if (time == 0) {
    file->m_retryWaiting.erase(part);
    file->m_freshCursor = qMin(file->m_freshCursor, part);
  } else {
    file->m_retryWaiting.insert(part);
  }
}

void QueueModel::SetFileState(QueueTreeNode *file, quint8 state) {
  if (!file || file->State == state) {
    return;
  }
  const bool wasServable = IsServableFileState(file->State);
  file->State = state;
  const bool isServable = IsServableFileState(state);
  // All waiting parts of the file enter or leave the counts together. QueueRemainingBytes is not
  // touched here.
  if (file->m_parent && wasServable != isServable) {
    addServable(file->m_parent, isServable ? file->m_waiting : -file->m_waiting);
  }
  markServable(file);
}

void QueueModel::SetCollectionState(QueueTreeNode *collection, quint8 state) {
  if (!collection || collection->State == state) {
    return;
  }
  // The old state is settled before it is overwritten, the new one after. With 12 servable parts,
  // leaving the active state takes 12 off m_activeWaiting and entering it adds 12.
  if (collection->State == CollectionActive) {
    m_activeWaiting -= collection->m_servableWaiting;
  }
  collection->State = state;
  if (state == CollectionActive) {
    m_activeWaiting += collection->m_servableWaiting;
    m_collectionCursor = qMin(m_collectionCursor, collection->m_row);
  }
}

// ---------------------------------------------------------------- hand-out

int QueueModel::firstDuePart(QueueTreeNode *file, double now, double retryDelayMinutes,
                             const SegmentAsker &asker) {
  const int n = file->PartCount();
  int &cursor = file->m_freshCursor;
  // The cursor is a reference into the file, so the progress is kept for the next call. It stops
  // at the first waiting part without a retry time.
  while (cursor < n &&
         !(file->PartStates[cursor] == PartWaiting && file->RetryTimes[cursor] == 0)) {
    ++cursor;
  }
  for (int r : file->m_retryWaiting) {
    // The set is in ascending order, so the lowest part wins; a retry part behind the fresh one
    // has to wait its turn.
    if (r >= cursor) {
      break;
    }
    // Times are in days, and 1440 minutes make a day. A part that failed 0.01 days ago has waited
    // 14.4 minutes, so it is due with a delay of 10 but not of 15. fabs lets a time ahead of now
    // count by its distance.
    if (std::fabs(now - file->RetryTimes[r]) * 1440.0 <= retryDelayMinutes) {
      continue;
    }
    const auto failed = file->m_failedGroups.find(r);
    // The asker passes on a part its own group has failed while another active group has not. With
    // the asker's bit 1 and failed groups 1, active groups 3 leave it to bit 2; active groups 1
    // leave nobody else, so the asker tries again.
    const bool leftToOthers = failed != file->m_failedGroups.end() &&
                              (failed->second & ServerGroupBit(asker.Group)) != 0 &&
                              (asker.ActiveGroups & ~failed->second) != 0;
    if (!leftToOthers) {
      return r;
    }
  }
  return cursor < n ? cursor : -1;
}

QueueSegment QueueModel::FindNextWaitingSegment(double now, double retryDelayMinutes,
                                                const SegmentAsker &asker) {
  if (m_activeWaiting <= 0) {
    return {};
  }
  const int collections = collectionCount();
  QueueSegment fallback; // the first due segment of a file behind
  int passedOver = 0;
  for (int c = m_collectionCursor; c < collections; ++c) {
    QueueTreeNode *coll = collection(c);
    if (coll->State != CollectionActive || coll->m_servableWaiting <= 0) {
      // The cursor moves only over an unbroken run of entries with nothing to hand out. If 0 is
      // drained, 1 is live and 2 is drained, it stops at 1.
      if (c == m_collectionCursor) {
        ++m_collectionCursor;
      }
      continue;
    }
    const int files = coll->childCount();
    for (int f = coll->m_fileCursor; f < files; ++f) {
      QueueTreeNode *file = coll->child(f);
      if (!IsServableFileState(file->State) || file->m_waiting <= 0) {
        if (f == coll->m_fileCursor) {
          ++coll->m_fileCursor;
        }
        continue;
      }
      const int part = firstDuePart(file, now, retryDelayMinutes, asker);
      if (part >= 0) {
        // A file whose assembly is behind is passed over for a later one, and its segment kept as
        // fallback. With a look-ahead of 2 the third such file ends the search and the first one's
        // segment is returned; with 0 the first is returned at once.
        if (!m_assemblyBehind || !m_assemblyBehind(file)) {
          return {file, part};
        }
        if (!fallback) {
          fallback = {file, part};
        }
        if (++passedOver > m_lagLookAhead) {
          return fallback;
        }
        continue;
      }
      // Nothing is due and nothing is running, so the file must not go on showing as running. The
      // search thus changes states even when it finds no segment.
      if (file->RunningParts == 0 && file->State == FileRunning) {
        SetFileState(file, file->RetryParts != 0 ? FileRetryWait : FileQueued);
        NodeChanged(file);
      }
    }
  }
  return fallback;
}

bool QueueModel::HasPartsLeft() const {
  if (m_activeWaiting > 0) {
    return true;
  }
  // Parts being fetched are no longer counted as waiting, so running ones are looked for
  // separately, in collections of any state.
  return std::any_of(m_collections.begin(), m_collections.end(),
                     [](const auto &coll) { return coll->RunningParts > 0; });
}

void QueueModel::StartSegment(const QueueSegment &segment, const QString &tempDir, int group) {
  QueueTreeNode *file = segment.File;
  if (!file || !file->m_parent || segment.Part < 0 || segment.Part >= file->PartCount()) {
    return;
  }
  // The part stops counting as a retry, though its retry time stays stored.
  if (file->RetryTimes[segment.Part] != 0) {
    --file->RetryParts;
  }
  SetPartState(file, segment.Part, PartFetching);
  // A negative group is not recorded; FetchingGroup() then answers -1.
  if (group >= 0) {
    file->m_fetchingGroups[segment.Part] = group;
  }
  // Raised on each call whatever the part's former state, so a segment must be started only once.
  ++file->RunningParts;
  ++file->m_parent->RunningParts;
  SetFileState(file, FileRunning);
  // The first part started fixes the folder, and later ones keep it even if another is passed in.
  if (file->TempDir.isEmpty()) {
    file->TempDir = tempDir;
  }
}

int QueueModel::FetchingGroup(const QueueTreeNode *file, int part) const {
  const auto it = file->m_fetchingGroups.find(part);
  return it == file->m_fetchingGroups.end() ? -1 : it->second;
}

ServerGroupSet QueueModel::FailedGroups(const QueueTreeNode *file, int part) const {
  const auto it = file->m_failedGroups.find(part);
  return it == file->m_failedGroups.end() ? 0 : it->second;
}

void QueueModel::SetFailedGroups(QueueTreeNode *file, int part, ServerGroupSet groups) {
  // An empty set is stored as no entry, which FailedGroups() reads back as 0.
  if (groups == 0) {
    file->m_failedGroups.erase(part);
  } else {
    file->m_failedGroups[part] = groups;
  }
}

// ---------------------------------------------------------------- checks

qint64 QueueModel::RecomputeQueueRemainingBytes() const {
  qint64 sum = 0;
  for (const auto &coll : m_collections) {
    if (coll->State != CollectionActive) {
      continue;
    }
    for (const auto &file : coll->m_children) {
      // Sums afresh under the same conditions as IsServed(), for comparison with the running
      // total.
      if (IsServableFileState(file->State)) {
        sum += file->Remaining - file->Size;
      }
    }
  }
  return sum;
}

bool QueueModel::CheckIndex() const {
  qint64 activeWaiting = 0;
  for (int c = 0; c < collectionCount(); ++c) {
    const QueueTreeNode *coll = collection(c);
    if (coll->m_row != c || coll->m_parent) {
      return false;
    }
    qint64 servable = 0;
    for (int f = 0; f < coll->childCount(); ++f) {
      const QueueTreeNode *file = coll->child(f);
      if (file->m_row != f || file->m_parent != coll) {
        return false;
      }
      int waiting = 0;
      std::set<int> retry;
      for (int i = 0; i < file->PartCount(); ++i) {
        if (file->PartStates[i] == PartWaiting) {
          ++waiting;
          if (file->RetryTimes[i] != 0) {
            // A fresh waiting part below the cursor would never be handed out. Retry parts may lie
            // there, as the set finds them.
            retry.insert(i);
          } else if (i < file->m_freshCursor) {
            return false;
          }
        }
      }
      if (waiting != file->m_waiting || retry != file->m_retryWaiting) {
        return false;
      }
      if (IsServableFileState(file->State)) {
        servable += waiting;
        if (waiting > 0 && f < coll->m_fileCursor) {
          return false;
        }
      }
      if (m_ids.value(file->Id) != file) {
        return false;
      }
    }
    if (servable != coll->m_servableWaiting) {
      return false;
    }
    if (coll->State == CollectionActive) {
      activeWaiting += servable;
    }
    // Inactive collections may lie before the cursor, since SetCollectionState() lowers it when
    // they become active.
    if (coll->State == CollectionActive && servable > 0 && c < m_collectionCursor) {
      return false;
    }
    if (m_ids.value(coll->Id) != coll) {
      return false;
    }
  }
  return activeWaiting == m_activeWaiting;
}
