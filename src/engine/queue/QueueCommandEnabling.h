#pragma once

#include <QList>

class QueueModel;
class QueueTreeNode;
struct TQueueSettings;

// Which queue commands a selection allows. The toolbar takes its part when
// the selection changes, the popup menu its part when it opens; the handlers
// check again before acting.
struct QueueCommandEnabling {
  // The queue has at least one collection.
  bool ExpandCollapse = false;
  // At least one row: pause, unpause, the moves, export to NZB, ETA, delete.
  bool AnySelected = false;
  // Collections selected: export to multiple NZBs, unrar flags, folders,
  // category.
  bool Collections = false;
  // Two or more collections.
  bool Join = false;
  // Files selected.
  bool Split = false;
  // Exactly one collection: rename, execute command, password, play, open,
  // delete archives after unraring.
  bool OneCollection = false;
  // The tick of "Delete archives after unraring".
  bool DeleteArchivesChecked = false;
};

// The selection as the view hands it over (one level only); the level of the
// first node decides collections or files.
QueueCommandEnabling ComputeQueueEnabling(const QueueModel &model,
                                          const QList<QueueTreeNode *> &selection,
                                          const TQueueSettings &settings);
