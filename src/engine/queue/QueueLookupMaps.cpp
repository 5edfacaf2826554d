/*
 * Typed wrappers around the AVL trees that turn an item key or file id into queue nodes or result
 * rows. The maps store plain pointers and do not own what these point to, so an entry has to be
 * removed before its target is destroyed.
 */
#include "engine/queue/QueueLookupMaps.h"

bool TQueuelist::Add(quint32 Key, QueueTreeNode *FileNode) {
  // Looks for the key first, because a shared key must extend its array and not get a second
  // entry. The same FileNode added twice is held twice.
  auto *node = static_cast<TQueueNode *>(TUIntKeyAVLtree::Find(Key));
  if (!node) {
    node = static_cast<TQueueNode *>(TUIntKeyAVLtree::Add(Key));
  }
  if (!node) {
    return false;
  }
  node->Nodes.append(FileNode);
  return true;
}

const TQueueNode *TQueuelist::Find(quint32 Key) const {
  return static_cast<const TQueueNode *>(TUIntKeyAVLtree::Find(Key));
}

bool TQueuelist::Remove(quint32 Key, QueueTreeNode *FileNode) {
  auto *node = static_cast<TQueueNode *>(TUIntKeyAVLtree::Find(Key));
  if (!node) {
    return false;
  }
  // Takes out one occurrence at most, and the result is true even if FileNode was not in the
  // array. A pointer got from Find() is dead once the last file has gone.
  node->Nodes.removeOne(FileNode);
  if (node->Nodes.isEmpty()) {
    delete node; // takes itself out of the tree
  }
  return true;
}

bool TDecodelist::Add(const QString &FileId, QueueTreeNode *FileNode) {
  auto *node = static_cast<TDecodeNode *>(TStringKeyAVLtree::Add(FileId));
  if (!node) {
    return false;
  }
  node->Node = FileNode;
  return true;
}

QueueTreeNode *TDecodelist::Find(const QString &FileId) const {
  const auto *node = static_cast<const TDecodeNode *>(TStringKeyAVLtree::Find(FileId));
  return node ? node->Node : nullptr;
}

bool TDecodelist::Remove(const QString &FileId) {
  TStringKeyAVLtreeNode *node = TStringKeyAVLtree::Find(FileId);
  if (!node) {
    return false;
  }
  delete node; // takes itself out of the tree
  return true;
}

bool TExtrnlist::Add(quint32 Key, TXPATResultData *ResultRow) {
  auto *node = static_cast<TXPATNode *>(TUIntKeyAVLtree::Add(Key));
  if (!node) {
    return false;
  }
  node->Node = ResultRow;
  return true;
}

TXPATResultData *TExtrnlist::Find(quint32 Key) const {
  const auto *node = static_cast<const TXPATNode *>(TUIntKeyAVLtree::Find(Key));
  return node ? node->Node : nullptr;
}

bool TExtrnlist::Remove(quint32 Key) {
  TUIntKeyAVLtreeNode *node = TUIntKeyAVLtree::Find(Key);
  if (!node) {
    return false;
  }
  delete node; // takes itself out of the tree
  return true;
}
