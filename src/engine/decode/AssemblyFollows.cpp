#include "engine/decode/AssemblyFollows.h"

#include <chrono>

bool TAssemblyFollows::start(const QString &FileId) {
  std::lock_guard guard(m_lock);
  if (m_sealed.contains(FileId))
    return false;
  m_sealed.insert(FileId, false);
  return true;
}

bool TAssemblyFollows::seal(const QString &FileId) {
  {
    std::lock_guard guard(m_lock);
    const auto it = m_sealed.find(FileId);
    if (it == m_sealed.end())
      return false;
    *it = true;
    ++m_changes;
  }
  m_changed.notify_all();
  return true;
}

bool TAssemblyFollows::end(const QString &FileId) {
  std::lock_guard guard(m_lock);
  return m_sealed.take(FileId);
}

int TAssemblyFollows::count() const {
  std::lock_guard guard(m_lock);
  return int(m_sealed.size());
}

bool TAssemblyFollows::isSealed(const QString &FileId) const {
  std::lock_guard guard(m_lock);
  return m_sealed.value(FileId, false);
}

void TAssemblyFollows::arrived() {
  {
    std::lock_guard guard(m_lock);
    if (m_sealed.isEmpty())
      return;
    ++m_changes;
  }
  m_changed.notify_all();
}

quint64 TAssemblyFollows::changes() const {
  std::lock_guard guard(m_lock);
  return m_changes;
}

void TAssemblyFollows::waitForChange(quint64 Seen, int Ms) const {
  std::unique_lock lock(m_lock);
  m_changed.wait_for(lock, std::chrono::milliseconds(Ms), [&] { return m_changes != Seen; });
}

void TAssemblyFollows::wakeAll() {
  {
    std::lock_guard guard(m_lock);
    ++m_changes;
  }
  m_changed.notify_all();
}
