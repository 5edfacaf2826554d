#pragma once

#include <QtGlobal>

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

// A first-in first-out list shared between threads. The lock is not owned by
// the list: it is one of the process-wide locks, so that code which must do a
// compound operation (look at several entries, drop some) can hold it over the
// whole operation through withLock().
template <typename T> class TSharedList {
public:
  explicit TSharedList(std::mutex &lock) : m_lock(lock) {}
  TSharedList(const TSharedList &) = delete;
  TSharedList &operator=(const TSharedList &) = delete;

  std::mutex &lock() const { return m_lock; }

  void append(T item) {
    std::lock_guard guard(m_lock);
    m_items.push_back(std::move(item));
  }

  // The oldest entry, removed from the list; nothing when the list is empty.
  std::optional<T> takeFirst() {
    std::lock_guard guard(m_lock);
    if (m_items.empty()) {
      return std::nullopt;
    }
    std::optional<T> first(std::move(m_items.front()));
    m_items.pop_front();
    return first;
  }

  // Every entry, oldest first; the list is left empty.
  std::deque<T> takeAll() {
    std::deque<T> all;
    std::lock_guard guard(m_lock);
    all.swap(m_items);
    return all;
  }

  qsizetype count() const {
    std::lock_guard guard(m_lock);
    return qsizetype(m_items.size());
  }
  bool isEmpty() const { return count() == 0; }

  void clear() {
    std::deque<T> dropped;
    {
      std::lock_guard guard(m_lock);
      dropped.swap(m_items);
    }
  }

  // Runs f(std::deque<T> &) under the lock and returns its result.
  template <typename F> decltype(auto) withLock(F &&f) {
    std::lock_guard guard(m_lock);
    return std::forward<F>(f)(m_items);
  }

private:
  std::mutex &m_lock;
  std::deque<T> m_items;
};
