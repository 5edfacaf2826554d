// The download queue's commands on a selection: moves, join, split, unpack
// flags, category folders and the cleanup of finished collections.
#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueServices.h"
#include "engine/queue/QueueTime.h"
#include "foundation/DisplayFormats.h"
#include "foundation/FileNames.h"

namespace {

// The folder with one closing '/'.
QString folderWithSlash(const QString &path) {
  const QString out = NormalizePath(path);
  return out.endsWith(QLatin1Char('/')) ? out : out + QLatin1Char('/');
}

// An empty name adds no level: a collection without files has no group, and its folder is then
// built without one.
QString join(const QString &folder, const QString &name) {
  if (name.isEmpty()) {
    return folder;
  }
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// True for "set.par2", false for "set.vol03+04.PAR2": case is ignored, and ".vol" anywhere in the
// name rules it out.
bool isSmallPar2(const QString &name) {
  const QString lower = name.toLower();
  return lower.contains(QStringLiteral(".par2")) && !lower.contains(QStringLiteral(".vol"));
}

} // namespace

void QueueModel::MoveToTop(const QList<QueueTreeNode *> &selection) {
  const QList<QueueTreeNode *> nodes = topmostSelection(selection);
  // Backwards, because each node goes to row 0 above those moved earlier. With B and D chosen from
  // A B C D, D gives D A B C, then B gives B D A C.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    moveNode(*it, 0);
    if ((*it)->m_parent) {
      (*it)->m_parent->Dirty = true;
    }
  }
}

void QueueModel::MoveUp(const QList<QueueTreeNode *> &selection) {
  const QList<QueueTreeNode *> nodes = topmostSelection(selection);
  const QSet<QueueTreeNode *> chosen(nodes.begin(), nodes.end());
  for (QueueTreeNode *node : nodes) {
    const int row = node->m_row;
    // A node stays at row 0 or right below another chosen node, so a block that reached the top
    // keeps its order: with A and B chosen from A B C, A cannot move and B does not pass it.
    if (row == 0 || chosen.contains(siblingsOf(node)[size_t(row - 1)].get())) {
      continue;
    }
    moveNode(node, row - 1);
    if (node->m_parent) {
      node->m_parent->Dirty = true;
    }
  }
}

void QueueModel::MoveDown(const QList<QueueTreeNode *> &selection) {
  const QList<QueueTreeNode *> nodes = topmostSelection(selection);
  const QSet<QueueTreeNode *> chosen(nodes.begin(), nodes.end());
  // From the last node, so that a block moves whole: with B and C chosen from A B C D, C makes
  // room and B follows, giving A D B C. Forwards, B would find C below it and stay.
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
    QueueTreeNode *node = *it;
    const auto &list = siblingsOf(node);
    const int row = node->m_row;
    if (size_t(row + 1) >= list.size() || chosen.contains(list[size_t(row + 1)].get())) {
      continue;
    }
    moveNode(node, row + 1);
    if (node->m_parent) {
      node->m_parent->Dirty = true;
    }
  }
}

void QueueModel::MoveToBottom(const QList<QueueTreeNode *> &selection) {
  const QList<QueueTreeNode *> nodes = topmostSelection(selection);
  // Forwards here: each node goes behind the one moved before it, which keeps their order at the
  // end.
  for (QueueTreeNode *node : nodes) {
    moveNode(node, int(siblingsOf(node).size()) - 1);
    if (node->m_parent) {
      node->m_parent->Dirty = true;
    }
  }
}

void QueueModel::JoinCollections(const QList<QueueTreeNode *> &selection) {
  QList<QueueTreeNode *> nodes = topmostSelection(selection);
  nodes.removeIf([](QueueTreeNode *n) { return !n->isCollection(); });
  if (nodes.size() < 2) {
    return;
  }
  QueueTreeNode *first = nodes.first();
  BeginUpdate();
  for (int i = 1; i < nodes.size(); ++i) {
    MergeCollections(first, nodes[i]);
  }
  first->Dirty = true;
  UpdateCollectionSummary(first);
  EndUpdate();
}

// Moves the files into one new collection right below that of the first file; they may come from
// several collections, each adjusted on its own. Returns null when no file is selected.
QueueTreeNode *QueueModel::SplitFiles(const QList<QueueTreeNode *> &selection) {
  QList<QueueTreeNode *> files = topmostSelection(selection);
  files.removeIf([](QueueTreeNode *n) { return !n->isFile(); });
  if (files.isEmpty()) {
    return nullptr;
  }
  BeginUpdate();
  QueueTreeNode *source = files.first()->m_parent;
  auto fresh = NewCollection();
  fresh->State = source->State;
  fresh->Name = source->Name;
  fresh->Unpack = source->Unpack;
  fresh->Password = source->Password;
  fresh->UnrarDir = source->UnrarDir;
  fresh->DownloadDir = source->DownloadDir;
  // Kept as well, so the split-off part is post-processed like the rest.
  fresh->DeleteArchives = source->DeleteArchives;
  fresh->ExecuteCommand = source->ExecuteCommand;
  fresh->SizeText = FormatByteSize(0, 0, 0);
  fresh->PostDate = NowAsTDateTime(*m_clock) + 10;
  fresh->Dirty = true;
  // The last use of source: the loop below removes a collection once its last file has left.
  QueueTreeNode *target = InsertCollection(std::move(fresh), source->m_row + 1, source->Name);
  for (QueueTreeNode *file : files) {
    QueueTreeNode *from = file->m_parent;
    from->Dirty = true;
    from->RefundEligible = false;
    from->RunningParts -= file->RunningParts;
    target->RunningParts += file->RunningParts;
    if (file->State != FilePaused) {
      // Both totals shift by the file's Remaining: 300 taken from 1000 leaves 700 here and adds
      // 300 to the target. A paused file skips this step.
      from->Size -= file->Remaining;
      from->Remaining -= file->Remaining;
      target->Size += file->Remaining;
      target->Remaining += file->Remaining;
      RecomputeCollection(from);
      RecomputeCollection(target);
    }
    if (isSmallPar2(file->Name)) {
      target->HasSmallPar2 = true;
    }
    moveFile(file, target, -1); // re-counts the file under the new state
    if (from->childCount() == 0) {
      if (from->NZBPlay) {
        NZBPlayActive = false;
      }
      RemoveNode(from);
    } else {
      UpdateCollectionSummary(from);
    }
  }
  UpdateCollectionSummary(target);
  EndUpdate();
  return target;
}

void QueueModel::SetUnpack(const QList<QueueTreeNode *> &selection, bool unpack) {
  for (QueueTreeNode *node : topmostSelection(selection)) {
    if (node->isCollection()) {
      node->Unpack = unpack;
      node->Dirty = true;
      NodeChanged(node);
    }
  }
}

void QueueModel::SetCategoryFolders(QueueTreeNode *collection, const CategoryFolderRule &category) {
  if (!collection || !collection->isCollection()) {
    return;
  }
  // The group comes from the NZB: only its bare name may become a folder.
  const QString group =
      collection->childCount() > 0 ? SafeFileName(collection->child(0)->Groups) : QString();
  const QString name = SafeFileName(collection->Name);
  // The group level comes before the name level: base "/dl" with group "alt.test" and name "Show"
  // gives "/dl/alt.test/Show/", and "/dl/" with both switches off.
  auto build = [&](const QString &base, bool withGroup, bool withName) {
    QString folder = base;
    if (withGroup) {
      folder = join(folder, group);
    }
    if (withName) {
      folder = join(folder, name);
    }
    return folderWithSlash(folder);
  };
  const QString download =
      build(category.DownloadDir, category.DownloadGroupName, category.DownloadNZBName);
  // UnrarDir still holds the old value here. When it already names the new download folder, apart
  // from case, the two stay one folder and the category's own unrar folder is not used.
  if (download.compare(collection->UnrarDir, Qt::CaseInsensitive) == 0) {
    collection->UnrarDir = download;
  } else {
    collection->UnrarDir = build(category.UnrarDir, category.UnrarGroupName, category.UnrarNZBName);
  }
  collection->DownloadDir = download;
  collection->Unpack = category.Unrar;
  collection->Dirty = true;
  NodeChanged(collection);
}

int QueueModel::CleanupQueue() {
  // Gathered first and deleted afterwards, so that no deletion changes m_collections while it is
  // walked.
  QList<QueueTreeNode *> finished;
  for (const auto &coll : m_collections) {
    if (coll->Percent == 100 && coll->Remaining == 0) {
      finished.append(coll.get());
    }
  }
  if (finished.isEmpty()) {
    return 0;
  }
  BeginUpdate();
  for (QueueTreeNode *coll : finished) {
    DeleteCollection(coll);
  }
  EndUpdate();
  return int(finished.size());
}

// True when the folder is longer than the limit; a length equal to it passes. The warning precedes
// PauseResumeCollection, so it carries the state held until then; without services only the
// warning is left out.
bool QueueModel::checkPathLength(QueueTreeNode *collection) {
  if (collection->DownloadDir.size() <= settings().Max_Path_Length) {
    return false;
  }
  if (m_services) {
    m_services->ShowImportWarning(TImportWarning::PathTooLong,
                                  ImportWarningText(TImportWarning::PathTooLong, collection->Name),
                                  collection->State == CollectionPaused, collection);
  }
  PauseResumeCollection(collection, false, true);
  return true;
}

// A null pointer or a file is ignored; an empty password is stored like any other and replaces the
// old one.
void QueueModel::SetPassword(QueueTreeNode *collection, const QString &password) {
  if (collection && collection->isCollection()) {
    collection->Password = password;
    collection->Dirty = true;
    NodeChanged(collection);
  }
}
