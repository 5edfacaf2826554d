#pragma once

#include "engine/nntp/TaskRecords.h"
#include "foundation/JobQueue.h"

#include <QString>

#include <atomic>

// Bytes counted by many threads and taken by one reader.
class ByteCounter {
public:
  void add(qint64 bytes) { m_bytes.fetch_add(bytes, std::memory_order_relaxed); }
  // The count since the last take; zeroed.
  qint64 take() { return m_bytes.exchange(0, std::memory_order_relaxed); }

private:
  std::atomic<qint64> m_bytes{0};
};

// The queues between the download workers, the task hand-out and the main
// thread's result processing. The owner of the download engine holds them
// and hands them by reference to the workers, the hand-out, the result
// processing and the main timer; each queue takes its own lock.
struct DownloadQueues {
  DownloadQueues() = default;
  DownloadQueues(const DownloadQueues &) = delete;
  DownloadQueues &operator=(const DownloadQueues &) = delete;

  JobQueue<TDownloadResult> FinishList; // workers -> main timer (result processing)
  JobQueue<TSpecialJob> SpecialJobs;    // search tabs, workers giving one back -> hand-out
  JobQueue<TXoverJob> XoverJobs;        // workers (one per XPAT match) -> hand-out
  // The running number of the XPAT search's last match (written with its
  // XoverJobs entry), handed out with every XOVER range as its total.
  std::atomic<int> XPATMatchTotal{0};
  JobQueue<TXoverResult> XoverResults; // workers -> main timer
  JobQueue<QString> GroupListLines;    // one LIST answer line each: worker -> result processing
  ByteCounter BytesSinceTick;          // received by all workers -> the one-second tick
};
