#pragma once

#include <QList>
#include <QString>

class NzbImportServices;
class QueueModel;
class QueueTreeNode;
class XpatResultModel;
struct TOptions;
struct TXPATResultData;

// Queueing XPAT result rows: the rows carry every message id of their parts,
// so the collection and its files are built here, without an NZB.
namespace XpatQueueing {

// The six entries of the result list's popup that queue rows.
enum class Tag {
  Add = 0,
  AddPaused = 1,
  Open = 2,
  AddFirst = 3,
  AddFirstPaused = 4,
  ViewHeader = 5
};

struct Target {
  QString Name;
  QString DownloadDir;
  QString UnrarDir;
  bool Unpack = false;
  QString Password;
};

// "Open" and "View header" go to the collection named "Open" with the
// download folder of the settings.
Target OpenTarget(const TOptions &options);

struct Outcome {
  QueueTreeNode *Collection = nullptr; // the new collection or the one it merged into
  bool Merged = false;
  // Not empty when the collection was paused because its download folder
  // is longer than the settings allow: the message to show.
  QString PathWarning;
};

// Builds one collection with one file per row (in the order given) and
// puts it into the queue. Each file is linked to its row, whose status then
// follows the file. services: the queue filter and the queue-size panel
// (may be null).
Outcome AddXPATSelectionToQueue(QueueModel &queue, XpatResultModel &results,
                                const QList<TXPATResultData *> &rows, Tag tag, const Target &target,
                                const TOptions &options, NzbImportServices *services);

} // namespace XpatQueueing
