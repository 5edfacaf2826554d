#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <map>

class QueueTreeNode;
struct TXPATResultData;

using TNodeArray = QList<QueueTreeNode *>;

// Queued files by item key; several files may share a key.
class TQueuelist {
public:
  struct TQueueNode {
    TNodeArray Nodes;
  };

  // A new key gets an array holding FileNode; an existing key gets FileNode
  // appended.
  bool Add(quint32 Key, QueueTreeNode *FileNode);
  // The key's entry, or nullptr.
  const TQueueNode *Find(quint32 Key) const;
  // False when the key is absent; otherwise removes FileNode from the key's
  // array (order kept) and drops the key when its array is then empty.
  bool Remove(quint32 Key, QueueTreeNode *FileNode);
  int Count() const { return int(m_map.size()); }
  void Clear() { m_map.clear(); }

private:
  std::map<quint32, TQueueNode> m_map;
};

// Files handed to the decoder, by file id (compared without regard to case).
class TDecodelist {
public:
  bool Add(const QString &FileId, QueueTreeNode *FileNode);
  QueueTreeNode *Find(const QString &FileId) const;
  bool Remove(const QString &FileId);
  int Count() const { return int(m_map.size()); }
  void Clear() { m_map.clear(); }

private:
  QHash<QString, QueueTreeNode *> m_map;
};

// XPAT result rows by item key.
class TExtrnlist {
public:
  bool Add(quint32 Key, TXPATResultData *ResultRow);
  TXPATResultData *Find(quint32 Key) const;
  bool Remove(quint32 Key);
  int Count() const { return int(m_map.size()); }
  void Clear() { m_map.clear(); }

private:
  std::map<quint32, TXPATResultData *> m_map;
};
