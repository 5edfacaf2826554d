#pragma once

#include "engine/queue/QueueNodeData.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

class QueueModel;

// A node of the download queue: the record plus its place in the two-level
// tree. Collections are level 0, files level 1. Nodes are created detached
// (QueueModel::NewCollection / NewFile), filled freely and then handed to the
// model, which owns them from then on; a node's address stays the same for its
// whole life, so it may be kept as a handle while it is in the queue.
class QueueTreeNode : public TQueueNodeData {
public:
  QueueTreeNode() = default;
  QueueTreeNode(const QueueTreeNode &) = delete;
  QueueTreeNode &operator=(const QueueTreeNode &) = delete;

  QueueTreeNode *parent() const { return m_parent; }
  bool isCollection() const { return m_isCollection; }
  bool isFile() const { return !m_isCollection; }
  int level() const { return m_isCollection ? 0 : 1; }
  // Position among the siblings (collections: in the queue).
  int row() const { return m_row; }
  int childCount() const { return int(m_children.size()); }
  QueueTreeNode *child(int i) const { return m_children[size_t(i)].get(); }

  // Files: the number of part slots in state '1'.
  int waitingParts() const { return m_waiting; }

  // Collections: the folders a rename gave while the download folder holds
  // files; it keeps its folder until the folder is moved there (empty:
  // nothing waits). Not stored: a folder not moved by the end stays.
  QString PendingDownloadDir;
  QString PendingUnrarDir;

private:
  friend class QueueModel;

  bool m_isCollection = false;
  QueueTreeNode *m_parent = nullptr;
  int m_row = 0;
  std::vector<std::unique_ptr<QueueTreeNode>> m_children;

  // Hand-out index. Files: m_waiting counts parts in state '1'; no part below
  // m_freshCursor is waiting with a retry time of 0; m_retryWaiting holds the
  // waiting parts that failed before (retry time not 0). Collections:
  // m_servableWaiting sums m_waiting over the files in states 1, 3 and 4, and
  // no such file with waiting parts lies below m_fileCursor.
  int m_waiting = 0;
  int m_freshCursor = 0;
  std::set<int> m_retryWaiting;
  qint64 m_servableWaiting = 0;
  int m_fileCursor = 0;

  // Server groups of parts, memory only like the retry counts: the groups a
  // waiting part has failed on (ServerGroupSet), and the group fetching a
  // running part.
  std::map<int, quint64> m_failedGroups;
  std::map<int, int> m_fetchingGroups;
};
