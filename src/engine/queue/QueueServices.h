#pragma once

#include <QString>

class QueueTreeNode;
struct TXPATResultData;

// The four deferred notices about a collection: a download folder longer
// than Max_Path_Length (at import and after a rename), and, at import, an
// age above 1200 days, no PAR2 data, too few parts.
enum class TImportWarning { PathTooLong, TooOld, NoPar2, Incomplete };

// What the queue operations need from the subsystems above the queue: the
// article cache, the XPAT result list, the play thread, the deferred dialogs
// and the status text. The main window supplies one; every default does
// nothing.
class QueueServices {
public:
  virtual ~QueueServices() = default;

  // Discards every cached article of the file (under the cache's lock) and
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
  // A deferred warning dialog. WasPaused: the collection was paused before
  // this check (Ignore then leaves it paused).
  virtual void ShowImportWarning(TImportWarning kind, const QString &text, bool WasPaused,
                                 QueueTreeNode *collection) {
    Q_UNUSED(kind);
    Q_UNUSED(text);
    Q_UNUSED(WasPaused);
    Q_UNUSED(collection);
  }
  // Refreshes the queue-size text of the status bar.
  virtual void Updatequeuesizepanel() {}
  // Queues a file whose assembly failed (DecodeError set) for the decoder
  // again: the user unpaused it or its collection.
  virtual void RetryDecode(QueueTreeNode *FileNode) { Q_UNUSED(FileNode); }
};

// The warning's text in the current language with `name` in place of its
// "%s" (lines end in CR LF). Main thread only.
QString ImportWarningText(TImportWarning kind, const QString &name);
