#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Runs jobs one after the other, in the order they were posted, on a thread
// of its own, so that the thread posting them never waits for their disk
// work. Jobs posted before the object goes still run: the destructor waits
// for them.
class SerialWorker {
public:
  SerialWorker();
  ~SerialWorker();
  SerialWorker(const SerialWorker &) = delete;
  SerialWorker &operator=(const SerialWorker &) = delete;

  void post(std::function<void()> job);
  // Returns when no job waits or runs any more: with one thread posting,
  // every job it posted before has run.
  void waitUntilIdle();

private:
  void run();

  std::mutex m_lock;
  std::condition_variable m_posted;
  std::condition_variable m_idle;
  std::deque<std::function<void()>> m_jobs;
  bool m_running = false; // a job runs outside the lock
  bool m_quit = false;
  std::thread m_thread;
};
