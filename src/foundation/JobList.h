#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// A job list shared between threads: a list of strings in which one job is a
// fixed-size group of consecutive strings. Producers append a whole group and
// consumers take the first group, each under the list's lock, so jobs leave
// the list in the order they were queued and a half-written job is never seen.
class TJobList {
public:
  TJobList(int groupSize, std::mutex &lock);
  TJobList(const TJobList &) = delete;
  TJobList &operator=(const TJobList &) = delete;

  int groupSize() const { return m_groupSize; }
  std::mutex &lock() const { return m_lock; }

  // Appends one job. A group of the wrong size is refused (false), because it
  // would shift every later job out of step.
  bool append(const QStringList &group);

  // Appends several jobs under one lock; refuses all of them when any has the
  // wrong size.
  bool appendAll(const QList<QStringList> &groups);

  // Takes the first job. remainingStrings receives the number of strings left
  // behind it (the consumer loops while that is above 0).
  std::optional<QStringList> takeFirst(qsizetype *remainingStrings = nullptr);

  // Takes every job, oldest first.
  QList<QStringList> takeAll();

  // Waits until the list holds a job, timeoutMs have passed or *stop is set
  // (and wake() called); true when it holds a job. For a consumer that
  // would otherwise poll.
  bool waitForJobs(int timeoutMs, const std::atomic<bool> *stop = nullptr) const;
  // Ends the waits, so that they look at their stop flag.
  void wake() const;

  qsizetype count() const;       // jobs
  qsizetype stringCount() const; // strings (count() * groupSize())
  bool isEmpty() const { return stringCount() == 0; }
  void clear();

  // Runs f(std::deque<QString> &) under the lock, for compound operations
  // (merging consecutive jobs, removing a job of one kind). f must keep the
  // list a whole number of groups.
  template <typename F> decltype(auto) withLock(F &&f) {
    std::lock_guard guard(m_lock);
    return std::forward<F>(f)(m_strings);
  }

private:
  const int m_groupSize;
  std::mutex &m_lock;
  std::deque<QString> m_strings;
  mutable std::condition_variable m_added;
};
