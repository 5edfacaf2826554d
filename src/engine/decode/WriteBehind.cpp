/*
 * Passes file ranges through one deque guarded by m_lock: writeOut adds at the back, run takes
 * from the front and starts the write-out with the lock released, so queuing doesn't wait for the
 * disk.
 */
#include "engine/decode/WriteBehind.h"

#include <fcntl.h>

TWriteBehind::TWriteBehind(int Fd) : m_fd(Fd), m_thread([this] { run(); }) {}

TWriteBehind::~TWriteBehind() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
    m_changed.notify_all();
  }
  m_thread.join();
}

// Ranges 0+100 and 100+50 become 0+150 if the first still waits; one already taken by run can't
// grow.
void TWriteBehind::writeOut(qint64 Offset, qint64 Len) {
  std::lock_guard guard(m_lock);
  // Ranges that follow one another become one.
  if (!m_ranges.empty() && m_ranges.back().first + m_ranges.back().second == Offset)
    m_ranges.back().second += Len;
  else
    m_ranges.emplace_back(Offset, Len);
  m_changed.notify_all();
}

void TWriteBehind::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return m_quit || !m_ranges.empty(); });
    if (m_quit)
      return;
    const auto [offset, len] = m_ranges.front();
    m_ranges.pop_front();
    lock.unlock();
    ::sync_file_range(m_fd, off_t(offset), off_t(len), SYNC_FILE_RANGE_WRITE);
    lock.lock();
  }
}
