#pragma once

#include <QString>

class QueueTreeNode;
struct TXPATResultData;

// What the queue operations need from the subsystems above the queue: the
// article cache, the XPAT result list, the play thread and the settings. The
// main window supplies one; every default does nothing.
class QueueServices {
public:
  virtual ~QueueServices() = default;

  // Discards every cached article of the file (under ArticleCacheLock) and
  // compacts the cache.
  virtual void DiscardCachedArticles(const QString &FileId) { Q_UNUSED(FileId); }
  // The XPAT result list's status update of a row linked to a queued file.
  virtual void UpdateXPATNodeStatus(QueueTreeNode *FileNode, TXPATResultData *XPATRow, bool InQueue,
                                    bool Downloaded, bool Finished) {
    Q_UNUSED(FileNode);
    Q_UNUSED(XPATRow);
    Q_UNUSED(InQueue);
    Q_UNUSED(Downloaded);
    Q_UNUSED(Finished);
  }
  // Tells a running play thread to end and wakes it; never waits for it.
  virtual void StopPlayThread() {}
};
