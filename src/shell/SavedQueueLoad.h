#pragma once

#include "engine/queue/QueueStore.h"

#include <functional>
#include <memory>
#include <thread>

// The collection files of the saved queue read on a thread of their own, so
// that the window is made, shown and answers meanwhile (a queue of thousands
// of collections takes longer to read than the window to show). The read
// collections wait here until the main thread takes them into the queue.
class SavedQueueLoad {
public:
  // A queue of fewer collections is read at once, on the caller's thread:
  // in less time than the window takes to show.
  static constexpr qsizetype BackgroundFrom = 200;
  // The reading threads' nice value.
  static constexpr int ReaderNice = 10;

  // Starts reading; `read` is called on the reading thread when the files
  // are read (the main thread is told from there), not when they were read
  // at once (background() false).
  SavedQueueLoad(std::unique_ptr<QueueStore::PendingLoad> load, std::function<void()> read);
  bool background() const { return m_reader.joinable(); }
  // Waits for the reading thread.
  ~SavedQueueLoad();
  SavedQueueLoad(const SavedQueueLoad &) = delete;
  SavedQueueLoad &operator=(const SavedQueueLoad &) = delete;

  // Waits until the files are read; the load for QueueStore::JoinLoad.
  std::unique_ptr<QueueStore::PendingLoad> take();

private:
  std::unique_ptr<QueueStore::PendingLoad> m_load;
  std::thread m_reader;
};
