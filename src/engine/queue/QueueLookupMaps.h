#pragma once

#include "foundation/AVLtrees.h"

#include <QList>
#include <QString>

class QueueTreeNode;
struct TXPATResultData;

using TNodeArray = QList<QueueTreeNode *>;

// The file nodes of the queue that carry one item key.
class TQueueNode : public TUIntKeyAVLtreeNode {
public:
  TQueueNode(TUIntKeyAVLtree *Tree, quint32 Key) : TUIntKeyAVLtreeNode(Tree, Key) {}
  TNodeArray Nodes;
};

// Queued files by item key; several files may share a key.
class TQueuelist : public TUIntKeyAVLtree {
public:
  using TQueueNode = ::TQueueNode;
  TQueuelist() : TUIntKeyAVLtree(avlNodeClass<TQueueNode>()) {}

  // A new key gets an array holding FileNode; an existing key gets FileNode
  // appended.
  bool Add(quint32 Key, QueueTreeNode *FileNode);
  // The key's entry, or nullptr.
  const TQueueNode *Find(quint32 Key) const;
  // False when the key is absent; otherwise removes FileNode from the key's
  // array (order kept) and drops the key when its array is then empty.
  bool Remove(quint32 Key, QueueTreeNode *FileNode);
};

// A file handed to the decoder.
class TDecodeNode : public TStringKeyAVLtreeNode {
public:
  TDecodeNode(TStringKeyAVLtree *Tree, const QString &Key) : TStringKeyAVLtreeNode(Tree, Key) {}
  QueueTreeNode *Node = nullptr;
};

// Files handed to the decoder, by file id (compared without regard to case).
class TDecodelist : public TStringKeyAVLtree {
public:
  TDecodelist() : TStringKeyAVLtree(avlNodeClass<TDecodeNode>()) {}

  bool Add(const QString &FileId, QueueTreeNode *FileNode);
  QueueTreeNode *Find(const QString &FileId) const;
  bool Remove(const QString &FileId);
};

// The XPAT result row of an item key.
class TXPATNode : public TUIntKeyAVLtreeNode {
public:
  TXPATNode(TUIntKeyAVLtree *Tree, quint32 Key) : TUIntKeyAVLtreeNode(Tree, Key) {}
  TXPATResultData *Node = nullptr;
};

// XPAT result rows by item key.
class TExtrnlist : public TUIntKeyAVLtree {
public:
  TExtrnlist() : TUIntKeyAVLtree(avlNodeClass<TXPATNode>()) {}

  bool Add(quint32 Key, TXPATResultData *ResultRow);
  TXPATResultData *Find(quint32 Key) const;
  bool Remove(quint32 Key);
};
