/*
 * Keeps jobs flat in one deque, so a job's borders exist only by counting groups from the front.
 * Producers append under the lock and notify after releasing it; consumers wait, then take, and
 * must accept an empty result, since another consumer may get there first. The caller's mutex is
 * not recursive: a thread that already holds it must not call these methods.
 */
#include "foundation/JobList.h"

// A size of 0 or less becomes 1, because the counts divide by it. The mutex is held by reference
// and must outlive the list.
TJobList::TJobList(int groupSize, std::mutex &lock)
    : m_groupSize(groupSize > 0 ? groupSize : 1), m_lock(lock) {}

bool TJobList::append(const QStringList &group) {
  if (group.size() != m_groupSize) {
    return false;
  }
  {
    std::lock_guard guard(m_lock);
    m_strings.insert(m_strings.end(), group.cbegin(), group.cend());
  }
  m_added.notify_all();
  return true;
}

bool TJobList::appendAll(const QList<QStringList> &groups) {
  // All sizes are checked before the first insert, so a refusal needs no rollback.
  for (const QStringList &group : groups) {
    if (group.size() != m_groupSize) {
      return false;
    }
  }
  {
    std::lock_guard guard(m_lock);
    for (const QStringList &group : groups) {
      m_strings.insert(m_strings.end(), group.cbegin(), group.cend());
    }
  }
  m_added.notify_all();
  return true;
}

bool TJobList::waitForJobs(int timeoutMs, const std::atomic<bool> *stop) const {
  std::unique_lock guard(m_lock);
  // The condition is tested again at each wake-up, so a spurious one doesn't end the wait early.
  m_added.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                   [&] { return !m_strings.empty() || (stop && *stop); });
  return !m_strings.empty();
}

void TJobList::wake() const {
  {
    // A waiter between its look at the stop flag and its wait holds the
    // lock: taking it here orders the flag before the notification.
    std::lock_guard guard(m_lock);
  }
  m_added.notify_all();
}

std::optional<QStringList> TJobList::takeFirst(qsizetype *remainingStrings) {
  QStringList group;
  std::lock_guard guard(m_lock);
  if (qsizetype(m_strings.size()) < m_groupSize) {
    if (remainingStrings) {
      *remainingStrings = qsizetype(m_strings.size());
    }
    return std::nullopt;
  }
  group.reserve(m_groupSize);
  for (int i = 0; i < m_groupSize; ++i) {
    group.append(std::move(m_strings.front()));
    m_strings.pop_front();
  }
  if (remainingStrings) {
    *remainingStrings = qsizetype(m_strings.size());
  }
  return group;
}

QList<QStringList> TJobList::takeAll() {
  std::deque<QString> strings;
  {
    // Only the swap needs the lock; the groups are built after its release, without holding up
    // producers.
    std::lock_guard guard(m_lock);
    strings.swap(m_strings);
  }
  QList<QStringList> groups;
  groups.reserve(qsizetype(strings.size()) / m_groupSize);
  // With groups of 3 and 6 strings, i is 0 and 3; at 6 the sum 9 exceeds 6 and the loop ends.
  for (size_t i = 0; i + size_t(m_groupSize) <= strings.size(); i += size_t(m_groupSize)) {
    groups.append(
        QStringList(strings.begin() + qsizetype(i), strings.begin() + qsizetype(i) + m_groupSize));
  }
  return groups;
}

qsizetype TJobList::count() const {
  return stringCount() / m_groupSize;
}

qsizetype TJobList::stringCount() const {
  std::lock_guard guard(m_lock);
  return qsizetype(m_strings.size());
}

void TJobList::clear() {
  // Declared before the guard, so it is destroyed after it: the strings are freed with the lock
  // already released.
  std::deque<QString> dropped;
  std::lock_guard guard(m_lock);
  dropped.swap(m_strings);
}
