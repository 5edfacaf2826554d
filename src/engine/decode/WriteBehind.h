#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

// Starts the write-out of ranges of an open file to the disk, on a helper
// thread: sync_file_range waits whenever the disk's queue is full, and that
// wait belongs neither to the decoding nor to the digest beside it. Nothing
// is flushed or waited for: the ranges are hints, a failure here is no
// failure of the writes, and ranges not yet started when this object goes
// are left to the kernel. The file must stay open while this object lives.
class TWriteBehind {
public:
  explicit TWriteBehind(int Fd);
  // Ends after the range in progress.
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind &) = delete;
  TWriteBehind &operator=(const TWriteBehind &) = delete;

  // Queues Len bytes at Offset for the write-out.
  void writeOut(qint64 Offset, qint64 Len);

private:
  void run();

  const int m_fd;
  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<std::pair<qint64, qint64>> m_ranges;
  bool m_quit = false;
  std::thread m_thread;
};
