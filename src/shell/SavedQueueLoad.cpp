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
    m_started = true;
  }
}

void SavedQueueLoad::start() {
  if (m_started || !m_load) {
    return;
  }
  m_started = true;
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
  } else if (!m_started && m_load) {
    m_started = true;
    QueueStore::ReadFiles(*m_load);
  }
  return std::move(m_load);
}
