// Pause, resume, delete and merge on the download queue.
#include "engine/decode/AssemblyRecord.h"
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DateUtils.h"
#include "foundation/DisplayFormats.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cmath>

void QueueModel::RecomputeCollection(QueueTreeNode *collection) {
  if (!collection) {
    return;
  }
  // Size 200 with Remaining 50 gives 75; an empty collection gives 0 instead of dividing by zero.
  // SizeText shows what is left, not the whole size.
  collection->Percent =
      collection->Size == 0
          ? 0
          : qint32(std::nearbyint((1.0 - double(collection->Remaining) / double(collection->Size)) *
                                  100.0));
  collection->SizeText = FormatByteSize(0, 0, collection->Remaining);
}

void QueueModel::UpdateCollectionSummary(QueueTreeNode *Collection) {
  if (!Collection || !Collection->isCollection()) {
    return;
  }
  const QDateTime wallNow = m_clock->now();
  const double now = DateTimeToTDateTime(wallNow);
  // Dates count in days, so the search starts ten days ahead and a post dated slightly in the
  // future still sets the minimum. A collection without files keeps this start value as its
  // PostDate.
  double oldest = now + 10;
  int unpaused = 0;
  int paused = 0;
  for (const auto &file : Collection->m_children) {
    oldest = std::min(oldest, file->PostDate);
    if (file->State == FilePaused) {
      ++paused;
    } else {
      ++unpaused;
    }
  }
  Collection->PostDate = oldest;
  Collection->AgeText = FormatAge(TDateTimeToDateTime(oldest), wallNow);
  if (Collection->childCount() == 0) {
    return;
  }
  // Two paused files alone give "2p", three others alone "3f", both together "3f/2p".
  if (unpaused == 0) {
    Collection->PartsText = QString::number(paused) + QLatin1Char('p');
  } else if (paused == 0) {
    Collection->PartsText = QString::number(unpaused) + QLatin1Char('f');
  } else {
    Collection->PartsText = QString::number(unpaused) + QStringLiteral("f/") +
                            QString::number(paused) + QLatin1Char('p');
  }
}

void QueueModel::retryFailedDecode(QueueTreeNode *file) {
  if (file && file->isFile() && !file->DecodeError.isEmpty() && m_services) {
    m_services->RetryDecode(file);
  }
}

void QueueModel::PauseResumeCollection(QueueTreeNode *Node, bool Toggle, bool Pause) {
  if (!Node || !Node->isCollection()) {
    return;
  }
  // Unpausing also retries the files whose assembly failed.
  if (Toggle ? Node->State == CollectionPaused : !Pause) {
    // Done before the early return below, so resuming a collection that is already active still
    // retries its failed files.
    for (const auto &file : Node->m_children) {
      retryFailedDecode(file.get());
    }
  }
  if (!Toggle &&
      ((Pause && Node->State == CollectionPaused) || (!Pause && Node->State == CollectionActive))) {
    return;
  }
  // Files paused on their own are left out: their bytes are not in QueueRemainingBytes and must
  // not enter or leave it with the collection.
  qint64 bytes = 0;
  for (const auto &file : Node->m_children) {
    if (IsServableFileState(file->State)) {
      bytes += outstanding(file.get());
    }
  }
  if (Node->State == CollectionPaused) {
    SetCollectionState(Node, CollectionActive);
    QueueRemainingBytes += bytes;
  } else if (Node->State == CollectionActive) {
    SetCollectionState(Node, CollectionPaused);
    QueueRemainingBytes -= bytes;
  } else {
    return;
  }
  Node->Dirty = true;
  NodeChanged(Node);
}

void QueueModel::PauseCollectionById(const QString &Id) {
  for (int i = 0; i < collectionCount(); ++i) {
    QueueTreeNode *coll = collection(i);
    if (coll->Id != Id) {
      continue;
    }
    // Marked here because the pause returns early, without setting Dirty, when the collection is
    // paused already. The signal goes out in that case too.
    coll->RefundEligible = false;
    coll->Dirty = true;
    PauseResumeCollection(coll, false, true);
    emit damagedCollectionPaused(coll->Name);
  }
}

bool QueueModel::PauseForPassword(QueueTreeNode *Collection) {
  Collection->Dirty = true;
  Collection->RefundEligible = false;
  // Read before the pause changes the state, since the result tells whether this call made the
  // difference.
  const bool wasPaused = Collection->State == CollectionPaused;
  PauseResumeCollection(Collection, false, true);
  emit collectionWaitsForPassword(Collection->Name);
  return !wasPaused;
}

void QueueModel::PauseFile(QueueTreeNode *Node) {
  if (!Node || !Node->isFile() || !Node->m_parent || !IsServableFileState(Node->State)) {
    return;
  }
  QueueTreeNode *coll = Node->m_parent;
  // The files of a paused collection have already left QueueRemainingBytes, so subtracting here
  // again would count them twice.
  if (coll->State == CollectionActive) {
    QueueRemainingBytes -= outstanding(Node);
  }
  SetFileState(Node, FilePaused);
  coll->Dirty = true;
  // Size and Remaining both lose the file's missing bytes, so its downloaded part still counts.
  // With Size 1000 and Remaining 600, pausing a file that lacks 200 leaves 800 and 400, and
  // Percent goes from 40 to 50.
  coll->Remaining -= Node->Remaining;
  coll->Size -= Node->Remaining;
  RecomputeCollection(coll);
  UpdateCollectionSummary(coll);
  NodeChanged(Node);
  NodeChanged(coll);
}

void QueueModel::ResumeFile(QueueTreeNode *Node) {
  // Comes before the state check, so a file that is not paused but whose assembly failed is
  // retried as well.
  retryFailedDecode(Node);
  if (!Node || !Node->isFile() || !Node->m_parent || Node->State != FilePaused) {
    return;
  }
  QueueTreeNode *coll = Node->m_parent;
  // Parts already being fetched can outlast the pause, so the state follows the counters: running
  // parts come first, then parts to retry, else the file is simply queued.
  SetFileState(Node, Node->RunningParts > 0 ? FileRunning
                     : Node->RetryParts > 0 ? FileRetryWait
                                            : FileQueued);
  coll->Dirty = true;
  coll->Remaining += Node->Remaining;
  coll->Size += Node->Remaining;
  RecomputeCollection(coll);
  if (coll->State == CollectionActive) {
    QueueRemainingBytes += outstanding(Node);
  }
  for (int i = 0; i < Node->MessageIds.size(); ++i) {
    // Clears each slot's retry count and failure time, so no part has to sit out an earlier retry
    // pause after the user resumes the file.
    SetPartRetry(Node, i, 0, 0);
  }
  UpdateCollectionSummary(coll);
  NodeChanged(Node);
  NodeChanged(coll);
}

void QueueModel::moveFile(QueueTreeNode *file, QueueTreeNode *target, int row) {
  QueueTreeNode *source = file->m_parent;
  const int from = file->m_row;
  if (row < 0 || row > target->childCount()) {
    row = target->childCount();
  }
  if (source == target) {
    // Within one collection `row` becomes the final position, which ends at the last row; moveNode
    // does the rest, and no counter changes.
    moveNode(file, qMin(row, target->childCount() - 1));
    return;
  }
  const bool notify = m_updateDepth == 0;
  if (notify) {
    beginMoveRows(indexForNode(source), from, from, indexForNode(target), row);
  }
  // Detached while still under the source and attached once under the target, so the bytes and
  // waiting parts are taken out and put back under the right collection's state. Size, Remaining
  // and RunningParts of the two collections are left to the caller.
  detachFileCounters(file);
  std::unique_ptr<QueueTreeNode> owned = std::move(source->m_children[size_t(from)]);
  source->m_children.erase(source->m_children.begin() + from);
  renumber(source->m_children, from);
  source->m_fileCursor = qMin(source->m_fileCursor, from);
  target->m_children.insert(target->m_children.begin() + row, std::move(owned));
  file->m_parent = target;
  renumber(target->m_children, row);
  attachFileCounters(file);
  // The hand-out starts looking at the cursors; one left beyond the new row would pass over the
  // file's waiting parts.
  target->m_fileCursor = qMin(target->m_fileCursor, row);
  m_collectionCursor = std::min({m_collectionCursor, source->m_row, target->m_row});
  if (notify) {
    endMoveRows();
  }
}

void QueueModel::moveNode(QueueTreeNode *node, int row) {
  auto &list = siblingsOf(node);
  const int from = node->m_row;
  row = qBound(0, row, int(list.size()) - 1);
  if (row == from) {
    return;
  }
  // Called only for a real move and before the rows change, while the order shown is still the one
  // to keep.
  userMovedWhileSorted(node);
  const bool notify = m_updateDepth == 0;
  const QModelIndex parentIndex = node->m_parent ? indexForNode(node->m_parent) : QModelIndex();
  if (notify) {
    // Qt wants the row in front of which the node lands, counted before the move. Going down from
    // 1 to 3 therefore passes 4, while going up passes the row itself.
    beginMoveRows(parentIndex, from, from, parentIndex, row > from ? row + 1 : row);
  }
  if (row > from) {
    // Only the stretch between the two rows turns: in A B C D, moving 1 to 3 gives A C D B, and
    // moving 3 to 1 gives A D B C.
    std::rotate(list.begin() + from, list.begin() + from + 1, list.begin() + row + 1);
  } else {
    std::rotate(list.begin() + row, list.begin() + from, list.begin() + from + 1);
  }
  renumber(list, qMin(row, from));
  if (node->m_parent) {
    node->m_parent->m_fileCursor = std::min({node->m_parent->m_fileCursor, row, from});
  } else {
    m_collectionCursor = std::min({m_collectionCursor, row, from});
  }
  if (notify) {
    endMoveRows();
  }
}

void QueueModel::MergeCollections(QueueTreeNode *Target, QueueTreeNode *Source) {
  if (!Target || !Source || Target == Source || !Target->isCollection() ||
      !Source->isCollection()) {
    return;
  }
  Target->RunningParts += Source->RunningParts;
  // Moving a file re-counts its outstanding bytes under the target's state.
  while (Source->childCount() > 0) {
    // Taking the first child each time and appending it keeps the source's file order behind the
    // target's own files.
    moveFile(Source->child(0), Target, -1);
  }
  Target->Remaining += Source->Remaining;
  Target->Size += Source->Size;
  RecomputeCollection(Target);
  if (Source->NZBPlay) {
    NZBPlayActive = false;
  }
  Target->HasSmallPar2 = Target->HasSmallPar2 || Source->HasSmallPar2;
  Target->RefundEligible = false;
  // The source has no files left here, so only the empty collection is freed; the caller's pointer
  // to it is invalid afterwards.
  RemoveNode(Source);
  NodeChanged(Target);
}

QList<QueueTreeNode *> QueueModel::topmostSelection(const QList<QueueTreeNode *> &selection) const {
  QList<QueueTreeNode *> result;
  // The set drops duplicates and nulls but has no order, hence the sort into tree order at the
  // end.
  QSet<QueueTreeNode *> chosen(selection.begin(), selection.end());
  chosen.remove(nullptr);
  for (QueueTreeNode *node : std::as_const(chosen)) {
    if (!node->m_parent || !chosen.contains(node->m_parent)) {
      result.append(node);
    }
  }
  // File 2 of collection 1 sorts as (1, 2) and collection 2 as (2, -1), so rows compare as they
  // stand in the tree.
  auto order = [](const QueueTreeNode *n) {
    return n->m_parent ? std::pair(n->m_parent->m_row, n->m_row) : std::pair(n->m_row, -1);
  };
  std::sort(result.begin(), result.end(),
            [&](const QueueTreeNode *a, const QueueTreeNode *b) { return order(a) < order(b); });
  return result;
}

void QueueModel::DeleteNodes(const QList<QueueTreeNode *> &selection) {
  const QList<QueueTreeNode *> nodes = topmostSelection(selection);
  if (nodes.isEmpty()) {
    return;
  }
  const bool collections = nodes.first()->isCollection();
  BeginUpdate();
  // Deleting a collection's last file frees the collection too. That cannot be a later entry of
  // this list, because topmostSelection leaves out files whose collection is selected.
  for (QueueTreeNode *node : nodes) {
    if (node->isCollection() != collections) {
      continue;
    }
    if (collections) {
      DeleteCollection(node);
    } else {
      DeleteFileNode(node);
    }
  }
  EndUpdate();
}

void QueueModel::dropFileResources(QueueTreeNode *file) {
  DecodeIndex.Remove(file->Id);
  // Must come before the lookup below, so that whatever is still found under the key is another
  // queued file from the same search result. That file then stands for the result row; without
  // one, the row is reported as no longer queued.
  QueueIndex.Remove(file->ItemKey, file);
  if (file->XPATNode && m_services) {
    const TQueuelist::TQueueNode *others = QueueIndex.Find(file->ItemKey);
    if (others && !others->Nodes.isEmpty()) {
      m_services->UpdateXPATNodeStatus(others->Nodes.first(), file->XPATNode, true, false, false);
    } else {
      m_services->UpdateXPATNodeStatus(file, file->XPATNode, false, false, false);
    }
  }
  // The folder carries the file's id. With an empty setting the path would start at the root, so
  // nothing is deleted then.
  if (const QString tempDir = settings().TempDir; !tempDir.isEmpty()) {
    DeleteTempFolder(tempDir + QLatin1Char('/') + file->Id);
  }
  if (m_services) {
    m_services->DiscardCachedArticles(file->Id);
  }
}

void QueueModel::stopPlay(QueueTreeNode *collection) {
  if (!collection->NZBPlay) {
    return;
  }
  if (m_services) {
    m_services->StopPlayThread();
  }
  NZBPlayActive = false;
}

void QueueModel::DeleteCollection(QueueTreeNode *Node) {
  if (!Node || !Node->isCollection()) {
    return;
  }
  // The resources go first, as they are found through the files' ids and keys and RemoveNode frees
  // the files.
  for (const auto &file : Node->m_children) {
    dropFileResources(file.get());
  }
  stopPlay(Node);
  RemoveNode(Node);
}

bool QueueModel::DeleteCollectionIfPresent(QueueTreeNode *Node) {
  // Node is only compared with the list and not read until it has been found there.
  const bool present = std::any_of(m_collections.begin(), m_collections.end(),
                                   [Node](const auto &c) { return c.get() == Node; });
  if (present) {
    DeleteCollection(Node);
  }
  return present;
}

void QueueModel::DeleteFileNode(QueueTreeNode *Node) {
  if (!Node || !Node->isFile() || !Node->m_parent) {
    return;
  }
  QueueTreeNode *coll = Node->m_parent;
  coll->Dirty = true;
  coll->RefundEligible = false;
  // Results of its parts still on their way find no file to count against.
  coll->RunningParts = qMax(0, coll->RunningParts - Node->RunningParts);
  // PauseFile has already taken a paused file's missing bytes out of both totals, so they are
  // subtracted only for the other states.
  if (IsServableFileState(Node->State)) {
    coll->Size -= Node->Remaining;
    coll->Remaining -= Node->Remaining;
    RecomputeCollection(coll);
  }
  dropFileResources(Node);
  RemoveNode(Node); // takes its outstanding bytes out of QueueRemainingBytes
  if (coll->childCount() > 0) {
    UpdateCollectionSummary(coll);
    NodeChanged(coll);
  } else {
    // The last file is gone, so the collection goes as well, after any playing from it has been
    // stopped.
    stopPlay(coll);
    RemoveNode(coll);
  }
}

void QueueModel::DeleteFileById(const QString &FileId) {
  if (QueueTreeNode *file = FindFileById(FileId)) {
    DeleteFileNode(file);
  }
}

bool QueueModel::DeleteTempFolder(const QString &Folder) {
  QDir dir(Folder);
  if (!dir.exists()) {
    return true;
  }
  // A followed assembly's work file goes with the record that keeps it.
  DiscardAssembly(Folder);
  // Only part files are removed. Any other file makes the rmdir below fail, which leaves the
  // folder in place and the result false.
  const QStringList parts =
      dir.entryList({QStringLiteral("part.*")}, QDir::Files | QDir::Hidden | QDir::System);
  for (const QString &name : parts) {
    QFile file(dir.filePath(name));
    // Windows refuses to delete a read-only file, so write permission is added first.
    file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    file.remove();
  }
  QDir().rmdir(Folder);
  return !QFileInfo::exists(Folder);
}

void QueueModel::DeleteOrphanTempFolders() const {
  const QString tempDir = settings().TempDir;
  // QDir takes an empty path as the working directory, whose entries must not be searched.
  if (tempDir.isEmpty()) {
    return;
  }
  const QStringList names = QDir(tempDir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                    QDir::NoDotAndDotDot);
  for (const QString &name : names) {
    // Only names of the form our file ids take: a folder of another program
    // is never touched.
    if (!IsValidNodeId(name) || FindFileById(name)) {
      continue;
    }
    // Does nothing for a plain file that happens to have such a name, since QDir::exists is false
    // for it.
    DeleteTempFolder(tempDir + QLatin1Char('/') + name);
  }
}
