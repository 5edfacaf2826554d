/*
 * Brings a file record's per-slot lists to one common length, cutting or filling each as needed,
 * and builds the folder path of a posting.
 */
#include "engine/queue/QueueNodeData.h"

void TQueueNodeData::ResizeParts(int count) {
  count = qMax(0, count);
  const qsizetype n = count;
  while (MessageIds.size() < n) {
    MessageIds.append(QByteArray());
  }
  MessageIds.resize(n);
  if (PartStates.size() < n) {
    PartStates.append(QByteArray(n - PartStates.size(), PartGivenUp));
  }
  PartStates.resize(n);
  while (PartSizes.size() < n) {
    PartSizes.append(1);
  }
  PartSizes.resize(n);
  RetryCounts.resize(n, 0);
  RetryTimes.resize(n, 0.0);
}

QString InPostingFolder(const QString &Folder, const QString &PostingFolder) {
  if (PostingFolder.isEmpty()) {
    return Folder;
  }
  // Adds a slash only where one is lacking: "/d" and "/d/" with "p" both give "/d/p".
  return Folder.endsWith(QLatin1Char('/')) ? Folder + PostingFolder
                                           : Folder + QLatin1Char('/') + PostingFolder;
}
