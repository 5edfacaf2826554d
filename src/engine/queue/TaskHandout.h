#pragma once

#include "engine/nntp/ServerGroups.h"
#include "engine/queue/TCollectionInProgress.h"
#include "foundation/Clock.h"

#include <QString>
#include <QStringList>

class QueueModel;
struct DownloadQueues;

// The XPAT search as the search tab shows it: its two buttons and the flag a
// worker sets when its search has ended.
struct XpatSearchButtons {
  bool SearchEnabled = true; // XPAT_searchbutton: enabled while no search runs
  bool AbortEnabled = false; // XPAT_abortbutton
  bool XPATSearchDone = false;
};

// GTask: decides what an idle download worker does next. Main thread only; the
// workers reach it through synchronised calls. In one call, first match wins:
// a range of up to 100 consecutive XPAT match numbers (XOVER), the first
// special job, then the first due waiting segment of the queue (through the
// queue's hand-out index).
class TaskHandout {
public:
  TaskHandout(QueueModel &queue, DownloadQueues &queues);

  // The wall clock of the retry waits; the system clock unless set.
  void setClock(const Clock &clock) { m_clock = &clock; }
  // Minutes a failed segment waits (TOptions.RetryDelay); temp folder given to
  // files that have none yet (TOptions.TempDir as resolved at start).
  void setRetryDelay(double minutes) { m_retryDelayMinutes = minutes; }
  void setTempDir(const QString &tempDir) { m_tempDir = tempDir; }

  // Leaves TaskList empty or writes one task (5, 6 or 11 strings) into it;
  // asker: the asking worker's server group (see SegmentAsker).
  void GTask(QStringList &TaskList, const SegmentAsker &asker = {});

  XpatSearchButtons XPATButtons;
  TCollectionInProgress CollectionInProgress;

private:
  bool takeXoverRange(QStringList &TaskList);
  // True when the call ends at the special jobs (one handed out).
  bool takeSpecialJob(QStringList &TaskList);
  void takeSegment(QStringList &TaskList, const SegmentAsker &asker);

  QueueModel &m_queue;
  DownloadQueues &m_queues;
  const Clock *m_clock = &Clock::system();
  double m_retryDelayMinutes = 5;
  QString m_tempDir;
};
