/*
 * Reads a saved queue's files either at once in the constructor or on one background thread, and
 * hands the result over through take(). Holding m_load is what marks the load as not yet taken.
 */
#include "shell/SavedQueueLoad.h"

#include <sys/resource.h>
#include <unistd.h>
#include <utility>

SavedQueueLoad::SavedQueueLoad(std::unique_ptr<QueueStore::PendingLoad> load,
                               std::function<void()> read)
    : m_load(std::move(load)), m_read(std::move(read)),
      m_background(m_load->Ids.size() >= BackgroundFrom) {
  if (!m_background) {
    QueueStore::ReadFiles(*m_load);
  }
}

void SavedQueueLoad::start() {
  if (!waitsForStart()) {
    return;
  }
  // The thread only borrows the load through a raw pointer, so both take() and the destructor join
  // it before the load is moved or freed.
  m_reader = std::thread([pending = m_load.get(), read = std::move(m_read)] {
    // Behind the main thread, which answers meanwhile; the helpers of the
    // reading inherit the priority.
    ::setpriority(PRIO_PROCESS, pid_t(::gettid()), ReaderNice);
    QueueStore::ReadFiles(*pending);
    if (read) {
      read();
    }
  });
}

SavedQueueLoad::~SavedQueueLoad() {
  if (m_reader.joinable()) {
    m_reader.join();
  }
}

std::unique_ptr<QueueStore::PendingLoad> SavedQueueLoad::take() {
  if (m_reader.joinable()) {
    m_reader.join();
  } else if (waitsForStart()) {
    QueueStore::ReadFiles(*m_load);
  }
  // This leaves m_load null, so a later start() does nothing.
  return std::move(m_load);
}
