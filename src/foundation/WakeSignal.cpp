/*
 * Puts a worker to sleep on two flags guarded by one mutex: suspend() uses up the flag resume()
 * sets, while nothing clears the one terminate() sets.
 */
#include "foundation/WakeSignal.h"

bool WakeSignal::suspend() {
  std::unique_lock lock(m_lock);
  m_wake.wait(lock, [this] { return m_resumed || m_terminated; });
  // Several resumes before this point count as one.
  m_resumed = false;
  return !m_terminated;
}

void WakeSignal::resume() {
  {
    std::lock_guard lock(m_lock);
    m_resumed = true;
  }
  m_wake.notify_one();
}

void WakeSignal::terminate() {
  {
    std::lock_guard lock(m_lock);
    m_terminated = true;
  }
  m_wake.notify_all();
}

bool WakeSignal::terminated() const {
  std::lock_guard lock(m_lock);
  return m_terminated;
}
