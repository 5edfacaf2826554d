/*
 * Takes back the accounting of parts counted as done whose bytes were lost, one entry at a time:
 * the decoder's claim first, then the part state, the file's figures, the queue total and its
 * collection.
 */
#include "engine/queue/LostCachedParts.h"

#include "engine/queue/QueueModel.h"
#include "engine/queue/QueueTreeNode.h"

#include <cmath>

void RequeueLostParts(QueueModel &Queue, const QList<TLostPart> &Lost) {
  for (const TLostPart &lost : Lost) {
    QueueTreeNode *file = Queue.FindFileById(lost.FileId);
    const int part = lost.PartNumber - 1;
    // Once a part is back to PartWaiting, a second entry for it stops here and subtracts nothing
    // twice.
    if (!file || part < 0 || part >= file->PartCount() || file->PartStates[part] != PartDone)
      continue;
    QueueTreeNode *coll = file->parent();
    const qint64 size = std::max<qint64>(0, file->PartSizes[part]);
    if (file->DecodePending) {
      file->DecodePending = false;
      Queue.DecodeIndex.Remove(file->Id);
    }
    Queue.SetPartState(file, part, PartWaiting);
    file->Size = std::max<qint64>(0, file->Size - size);
    // Size is measured against Remaining: 900 of 1000, less a part of 250, gives 65.
    file->Percent =
        file->Remaining <= 0
            ? 0
            : qint32(std::nearbyint(double(file->Size) / double(file->Remaining) * 100));
    if (IsServableFileState(file->State) && coll && coll->State != CollectionPaused)
      Queue.QueueRemainingBytes += size;
    if (coll)
      coll->Dirty = true;
    Queue.NodeChanged(file);
  }
}
