/*
 * Keeps a table of followed files under one mutex, together with a counter by which waiting
 * threads notice changes. A seal, a real change of activity or an arrival raises the counter under
 * the lock and then notifies; starting or ending a follow does neither. A waiter reads the counter
 * first, then looks at the state, and sleeps only while the counter still matches.
 */
#include "engine/decode/AssemblyFollows.h"

#include <chrono>

bool TAssemblyFollows::start(const QString &FileId) {
  std::lock_guard guard(m_lock);
  if (m_follows.contains(FileId))
    return false;
  m_follows.insert(FileId, TFollow());
  return true;
}

void TAssemblyFollows::setActive(const QString &FileId, bool Active) {
  {
    std::lock_guard guard(m_lock);
    const auto it = m_follows.find(FileId);
    if (it == m_follows.end() || it->Active == Active)
      return;
    it->Active = Active;
    changed();
  }
  m_changed.notify_all();
}

bool TAssemblyFollows::seal(const QString &FileId) {
  {
    std::lock_guard guard(m_lock);
    const auto it = m_follows.find(FileId);
    if (it == m_follows.end())
      return false;
    it->Sealed = true;
    changed();
  }
  m_changed.notify_all();
  return true;
}

bool TAssemblyFollows::end(const QString &FileId) {
  std::lock_guard guard(m_lock);
  return m_follows.take(FileId).Sealed;
}

int TAssemblyFollows::count() const {
  std::lock_guard guard(m_lock);
  return int(m_follows.size());
}

QStringList TAssemblyFollows::followed() const {
  std::lock_guard guard(m_lock);
  return m_follows.keys();
}

bool TAssemblyFollows::isSealed(const QString &FileId) const {
  std::lock_guard guard(m_lock);
  return m_follows.value(FileId).Sealed;
}

bool TAssemblyFollows::isActive(const QString &FileId) const {
  std::lock_guard guard(m_lock);
  // Not value() as in isSealed: a default TFollow is active, so an unknown file would count as
  // active.
  const auto it = m_follows.constFind(FileId);
  return it != m_follows.cend() && it->Active;
}

void TAssemblyFollows::arrived() {
  {
    std::lock_guard guard(m_lock);
    if (m_follows.isEmpty())
      return;
    changed();
  }
  m_changed.notify_all();
}

quint64 TAssemblyFollows::changes() const {
  std::lock_guard guard(m_lock);
  return m_changes;
}

void TAssemblyFollows::waitForChange(quint64 Seen, int Ms) const {
  std::unique_lock lock(m_lock);
  // Seen must be read before the state is examined: if it was 7 and an arrival made it 8
  // meanwhile, this returns at once.
  m_changed.wait_for(lock, std::chrono::milliseconds(Ms), [&] { return m_changes != Seen; });
}

void TAssemblyFollows::changed() {
  ++m_changes;
}
