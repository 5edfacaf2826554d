#pragma once

#include "engine/nntp/TaskRecords.h"
#include "foundation/JobQueue.h"

#include <QString>

class QueueModel;

// What the part folders held at start-up.
struct TPartFilesFound {
  int Found = 0;   // waiting parts whose part file was there: not fetched again
  int Missing = 0; // parts marked done whose part file was not: fetched again
};

// Whether a part file holds a whole article body. Part files are written to
// a temporary name and renamed when complete, so a file under its own name
// is whole; a yEnc body must still end in its "=yend" line, so a part cut
// short by other means is not taken either.
bool IsWholePartFile(const QString &Path);

// Brings a queue that was just loaded in line with its part folders
// (TempDir/<file id>/part.N), before anything is handed out: the queue file
// may be a moment older than the part files (a crash) or newer (a part that
// was only in the article cache).
// - A waiting part whose whole part file is there is taken as fetched: it
//   is marked as being fetched and a "Done" result without bytes is posted
//   to Results, so the result processing counts it (and hands a file now
//   complete to the decoder) as for a part just downloaded.
// - A part marked done whose part file is missing waits again (a file that
//   was waiting for the decoder is taken back from it).
// Main thread; run it before the decoder jobs of the load are queued, and
// queue only those of files still waiting for the decoder.
TPartFilesFound ReconcilePartFiles(QueueModel &Queue, const QString &TempDir,
                                   JobQueue<TDownloadResult> &Results);
