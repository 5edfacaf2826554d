#pragma once

#include "engine/queue/QueueStore.h"

#include <functional>
#include <memory>
#include <thread>

// The collection files of the saved queue read on threads of their own, so
// that the window is made, shown and answers meanwhile (a queue of thousands
// of collections takes longer to read than the window to show). The read
// collections wait here until the main thread takes them into the queue.
//
// A large queue is read once start() is called, not when the load is made:
// read beside the making of the window, its threads slowed that making
// about three times (they share the cores, the allocator's arenas and the
// page tables with it), so the program starts the reading after the
// window's first picture.
class SavedQueueLoad {
public:
  // A queue of fewer collections is read at once, on the caller's thread:
  // in less time than the window takes to show.
  static constexpr qsizetype BackgroundFrom = 200;
  // The reading threads' nice value.
  static constexpr int ReaderNice = 10;

  // A queue of fewer than BackgroundFrom collections is read here
  // (background() false); a larger one waits for start(). `read` is called
  // on the reading thread when a background reading is done.
  SavedQueueLoad(std::unique_ptr<QueueStore::PendingLoad> load, std::function<void()> read);
  bool background() const { return m_background; }
  // Starts the background reading; nothing when it runs or was taken.
  void start();
  // Waits for the reading thread.
  ~SavedQueueLoad();
  SavedQueueLoad(const SavedQueueLoad &) = delete;
  SavedQueueLoad &operator=(const SavedQueueLoad &) = delete;

  // The load for QueueStore::JoinLoad, its files read: waits for the
  // reading thread, or reads them here when it was never started.
  std::unique_ptr<QueueStore::PendingLoad> take();

private:
  // A large queue whose reading was neither started nor taken yet.
  bool waitsForStart() const { return m_background && m_load && !m_reader.joinable(); }

  std::unique_ptr<QueueStore::PendingLoad> m_load;
  std::function<void()> m_read;
  bool m_background = false;
  std::thread m_reader;
};
