#include "shell/SavedQueueLoad.h"

#include <sys/resource.h>
#include <unistd.h>
#include <utility>

SavedQueueLoad::SavedQueueLoad(std::unique_ptr<QueueStore::PendingLoad> load,
                               std::function<void()> read)
    : m_load(std::move(load)) {
  if (m_load->Ids.size() < BackgroundFrom) {
    QueueStore::ReadFiles(*m_load);
    return;
  }
  m_reader = std::thread([pending = m_load.get(), read = std::move(read)] {
    // Behind the main thread, which makes and shows the window meanwhile;
    // the helpers of the reading inherit the priority.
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
  }
  return std::move(m_load);
}
