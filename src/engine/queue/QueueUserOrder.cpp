/*
 * Remembers the order of collections, and of files within a collection, as lists of ids, and later
 * sorts the nodes back into it. The first keep of a list wins while that list is held. New
 * collections are merged into the remembered order; files have no such step.
 */
#include "engine/queue/QueueUserOrder.h"

#include "engine/queue/QueueTreeNode.h"

#include <algorithm>

namespace {

QStringList idsOf(const QueueUserOrder::Nodes &nodes) {
  QStringList ids;
  ids.reserve(qsizetype(nodes.size()));
  for (const auto &node : nodes) {
    ids << node->Id;
  }
  return ids;
}

} // namespace

void QueueUserOrder::keepRoots(const Nodes &collections) {
  if (!m_rootsKept) {
    m_roots = idsOf(collections);
    m_rootsKept = true;
  }
}

void QueueUserOrder::keepFiles(const QString &collectionId, const Nodes &files) {
  if (!m_files.contains(collectionId)) {
    m_files.insert(collectionId, idsOf(files));
  }
}

// Expects the new node to be in `collections` already, at `row`.
void QueueUserOrder::collectionInserted(const Nodes &collections, int row) {
  if (!m_rootsKept || row < 0 || size_t(row) >= collections.size()) {
    return;
  }
  const QString &id = collections[size_t(row)]->Id;
  if (row == 0) {
    m_roots.prepend(id);
    return;
  }
  // The id goes behind its neighbour above: with A, B, C kept and C, B, X, A shown, the list
  // becomes A, B, X, C. A last row or an unknown neighbour means the end.
  const qsizetype before = size_t(row) + 1 == collections.size()
                               ? -1
                               : m_roots.indexOf(collections[size_t(row - 1)]->Id);
  if (before < 0) {
    m_roots.append(id);
  } else {
    m_roots.insert(before + 1, id);
  }
}

void QueueUserOrder::clear() {
  dropRoots();
  m_files.clear();
}

void QueueUserOrder::arrange(Nodes &nodes, const QStringList &ids) {
  QHash<QString, qsizetype> place;
  place.reserve(ids.size());
  for (qsizetype i = 0; i < ids.size(); ++i) {
    place.insert(ids[i], i);
  }
  // Ids not in the list share the place past its end, so the stable sort leaves them last, in
  // their present order.
  const qsizetype unknown = ids.size();
  std::stable_sort(nodes.begin(), nodes.end(), [&](const auto &a, const auto &b) {
    return place.value(a->Id, unknown) < place.value(b->Id, unknown);
  });
}

void QueueUserOrder::restore(Nodes &collections,
                             const std::function<Nodes &(QueueTreeNode *)> &filesOf,
                             const std::function<void(QueueTreeNode *)> &filesMoved) {
  if (m_rootsKept) {
    arrange(collections, m_roots);
  }
  for (const auto &collection : collections) {
    const auto kept = m_files.constFind(collection->Id);
    if (kept != m_files.constEnd()) {
      arrange(filesOf(collection.get()), *kept);
      // Runs after the sort, and only for collections whose files were kept.
      filesMoved(collection.get());
    }
  }
  clear();
}
