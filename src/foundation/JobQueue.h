#pragma once

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

// A first-in first-out queue of typed jobs handed from one thread to another.
// The queue owns its lock: producers and consumers get the queue by
// reference from its owner, and nothing else guards it. A consumer that has
// nothing to do waits on the queue instead of polling.
template <typename Job> class JobQueue {
public:
  JobQueue() = default;
  JobQueue(const JobQueue &) = delete;
  JobQueue &operator=(const JobQueue &) = delete;

  void push(Job job) {
    {
      std::lock_guard guard(m_lock);
      m_jobs.push_back(std::move(job));
    }
    m_added.notify_all();
  }

  // Queues several jobs at once: a consumer sees all of them or none.
  void pushAll(std::vector<Job> jobs) {
    if (jobs.empty()) {
      return;
    }
    {
      std::lock_guard guard(m_lock);
      for (Job &job : jobs) {
        m_jobs.push_back(std::move(job));
      }
    }
    m_added.notify_all();
  }

  // The oldest job, taken out; nothing when the queue is empty.
  std::optional<Job> takeFirst() {
    std::lock_guard guard(m_lock);
    if (m_jobs.empty()) {
      return std::nullopt;
    }
    std::optional<Job> first(std::move(m_jobs.front()));
    m_jobs.pop_front();
    return first;
  }

  // Every job, oldest first; the queue is left empty.
  std::deque<Job> takeAll() {
    std::deque<Job> all;
    std::lock_guard guard(m_lock);
    all.swap(m_jobs);
    return all;
  }

  // Waits until the queue holds a job, the time-out has passed, or *stop is
  // set and wake() called; true when it holds a job.
  bool waitForJobs(std::chrono::milliseconds timeout, const std::atomic<bool> *stop = nullptr) {
    return waitUntil(timeout, [stop] { return stop && *stop; });
  }

  // Waits until the queue holds a job, the time-out has passed, or endWait()
  // is true after a wake(); true when it holds a job. endWait runs under this
  // queue's lock, so it reads only atomics and takes no lock.
  template <typename EndWait> bool waitUntil(std::chrono::milliseconds timeout, EndWait endWait) {
    std::unique_lock guard(m_lock);
    m_added.wait_for(guard, timeout, [&] { return !m_jobs.empty() || endWait(); });
    return !m_jobs.empty();
  }

  // Ends the waits, so that they look at their stop flag.
  void wake() {
    {
      // A waiter between its look at the stop flag and its wait holds the
      // lock: taking it here orders the flag before the notification.
      std::lock_guard guard(m_lock);
    }
    m_added.notify_all();
  }

  qsizetype count() const {
    std::lock_guard guard(m_lock);
    return qsizetype(m_jobs.size());
  }
  bool isEmpty() const { return count() == 0; }

  void clear() {
    std::deque<Job> dropped; // destroyed outside the lock
    std::lock_guard guard(m_lock);
    dropped.swap(m_jobs);
  }

  // Runs f(std::deque<Job> &) under the lock, for compound operations
  // (merging jobs, dropping the jobs of one collection), and returns its
  // result. f must not call back into the queue.
  template <typename F> decltype(auto) withLock(F &&f) {
    std::lock_guard guard(m_lock);
    return std::forward<F>(f)(m_jobs);
  }
  template <typename F> decltype(auto) withLock(F &&f) const {
    std::lock_guard guard(m_lock);
    return std::forward<F>(f)(std::as_const(m_jobs));
  }

private:
  mutable std::mutex m_lock;
  std::condition_variable m_added;
  std::deque<Job> m_jobs;
};
