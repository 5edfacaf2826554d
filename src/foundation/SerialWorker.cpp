/*
 * Feeds a locked queue of jobs to a single thread, which the destructor stops and joins once the
 * queue is empty.
 */
#include "foundation/SerialWorker.h"

#include <utility>

SerialWorker::SerialWorker() : m_thread([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
  }
  m_posted.notify_all();
  m_thread.join();
}

void SerialWorker::post(std::function<void()> job) {
  {
    std::lock_guard guard(m_lock);
    m_jobs.push_back(std::move(job));
  }
  m_posted.notify_all();
}

void SerialWorker::waitUntilIdle() {
  std::unique_lock guard(m_lock);
  m_idle.wait(guard, [this] { return m_jobs.empty() && !m_running; });
}

void SerialWorker::run() {
  std::unique_lock guard(m_lock);
  for (;;) {
    m_posted.wait(guard, [this] { return !m_jobs.empty() || m_quit; });
    // Testing the queue rather than m_quit lets jobs still waiting at destruction run first.
    if (m_jobs.empty()) {
      return; // quit, with nothing left to run
    }
    std::function<void()> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    // Set before the lock is released, so waitUntilIdle does not take an empty queue for a
    // finished job.
    m_running = true;
    guard.unlock();
    job();
    guard.lock();
    m_running = false;
    if (m_jobs.empty()) {
      m_idle.notify_all();
    }
  }
}
