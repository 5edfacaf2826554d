/*
 * Starts from flags that are all false and raises them by the selection's size and first node, so
 * an empty selection leaves at most ExpandCollapse set.
 */
#include "engine/queue/QueueCommandEnabling.h"

#include "engine/queue/QueueModel.h"

QueueCommandEnabling ComputeQueueEnabling(const QueueModel &model,
                                          const QList<QueueTreeNode *> &selection,
                                          const TQueueSettings &settings) {
  QueueCommandEnabling e;
  e.ExpandCollapse = model.collectionCount() > 0;
  const int n = int(selection.size());
  if (n == 0 || !selection.first()) {
    return e;
  }
  const bool collections = selection.first()->isCollection();
  e.AnySelected = true;
  e.Collections = collections;
  e.Join = collections && n >= 2;
  e.Split = !collections;
  e.OneCollection = collections && n == 1;
  if (e.OneCollection) {
    const QueueTreeNode *c = selection.first();
    // The collection's own value goes first: 1 ticks, 0 follows the setting, anything else leaves
    // it clear.
    e.DeleteArchivesChecked =
        c->DeleteArchives == 1 || (c->DeleteArchives == 0 && settings.DeleteUnraredFiles);
  }
  return e;
}
