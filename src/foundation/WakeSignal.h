#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Suspend and resume for a worker thread that sleeps while its job list is
// empty. A resume that comes before the worker suspends is remembered, so the
// usual hand-over (producer: append under the list's lock, then resume();
// consumer: find the list empty, then suspend()) never loses a wake-up.
// A terminate request wakes the thread too and stays set.
class WakeSignal {
public:
  // Blocks until resume() or terminate() was called since the last suspend()
  // returned. Returns false when terminated.
  bool suspend();

  void resume();
  void terminate();
  bool terminated() const;

private:
  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_resumed = false;
  bool m_terminated = false;
};
