#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QueueTreeNode;

// The order the user gave the queue (the collections, and the files of each
// collection) before a header click sorted it: the sorting reorders the
// nodes themselves, so the ids are kept here to bring that order back when
// the clicks come round to "unsorted". Collections added meanwhile take the
// place the unsorted queue gives them (the top or the end).
class QueueUserOrder {
public:
  using Nodes = std::vector<std::unique_ptr<QueueTreeNode>>;

  bool empty() const { return !m_rootsKept && m_files.isEmpty(); }
  // Notes the order of the collections, or of one collection's files, unless
  // it is noted already (a later sort of the same nodes keeps the first).
  void keepRoots(const Nodes &collections);
  void keepFiles(const QString &collectionId, const Nodes &files);
  // A collection inserted at row while the order is kept.
  void collectionInserted(const Nodes &collections, int row);
  // The user moved a node while sorted: the order shown becomes theirs.
  void dropRoots() { m_rootsKept = false, m_roots.clear(); }
  void dropFiles(const QString &collectionId) { m_files.remove(collectionId); }
  void clear();
  // Puts the kept orders back (nodes not noted stay after the others, in the
  // order they have) and forgets them; filesOf gives a collection's files,
  // filesMoved is told of each collection whose files were put back.
  void restore(Nodes &collections, const std::function<Nodes &(QueueTreeNode *)> &filesOf,
               const std::function<void(QueueTreeNode *)> &filesMoved);

private:
  static void arrange(Nodes &nodes, const QStringList &ids);

  bool m_rootsKept = false;
  QStringList m_roots;
  QHash<QString, QStringList> m_files;
};
