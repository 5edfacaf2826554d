/*
 * Runs a bounded queue between the caller and one thread: write appends under m_lock, and run
 * takes the front entry, calls the target with the lock released and then keeps the buffer in
 * m_free if nobody shares it. Room, new work, completion, failure and quit are all signalled
 * through m_changed, so each waiter tests its own condition. As the single thread writes in order,
 * m_written can be compared with a count taken earlier from queued.
 */
#include "engine/decode/WritePipeline.h"

#include "engine/decode/DecodeSink.h"

#include <atomic>
#include <utility>

namespace {

// Only this side holds the bytes; what the other side did with them before it
// let go is visible here.
bool ownedAlone(const QByteArray &Bytes) {
  if (!Bytes.isDetached())
    return false;
  std::atomic_thread_fence(std::memory_order_acquire);
  return true;
}

} // namespace

TWritePipeline::TWritePipeline(TDecodeSink &Target)
    : m_target(Target), m_thread([this] { run(); }) {}

TWritePipeline::~TWritePipeline() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
    m_changed.notify_all();
  }
  m_thread.join();
}

bool TWritePipeline::write(qint64 Offset, const QByteArray &Buffer, qint64 Len) {
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [&] { return m_failed || m_pending.size() < MaxPending; });
  if (m_failed)
    return false;
  if (Len > 0) {
    m_pending.push_back({Offset, Buffer, Len});
    ++m_queued;
    m_changed.notify_all();
  }
  return true;
}

bool TWritePipeline::drain() {
  std::unique_lock lock(m_lock);
  // The write under way has already left m_pending, so an empty queue alone doesn't mean that it
  // is done.
  m_changed.wait(lock, [&] { return m_pending.empty() && !m_writing; });
  return !m_failed;
}

quint64 TWritePipeline::queued() const {
  std::lock_guard guard(m_lock);
  return m_queued;
}

bool TWritePipeline::written(quint64 Count) const {
  std::lock_guard guard(m_lock);
  return !m_failed && m_written >= Count;
}

QByteArray TWritePipeline::freeBuffer(qsizetype AtLeast) {
  {
    std::lock_guard guard(m_lock);
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
      if (it->size() >= AtLeast && ownedAlone(*it)) {
        QByteArray b = std::move(*it);
        m_free.erase(it);
        return b;
      }
    }
  }
  return QByteArray(AtLeast, Qt::Uninitialized);
}

void TWritePipeline::run() {
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return m_quit || !m_pending.empty(); });
    // Tests the queue, not m_quit: after a quit the loop goes on until nothing is pending.
    if (m_pending.empty())
      return; // quit, everything written
    Write w = std::move(m_pending.front());
    m_pending.pop_front();
    m_writing = true;
    const bool skip = m_failed;
    lock.unlock();
    const bool ok = skip || m_target.writeAt(w.Offset, w.Bytes.constData(), w.Len);
    lock.lock();
    m_writing = false;
    // Emptying the queue lets drain return, and m_failed releases a write waiting for room;
    // m_written stays at the last success.
    if (!ok) {
      m_failed = true;
      m_pending.clear();
    } else {
      ++m_written;
    }
    // Kept for the decoder when nobody else reads it; otherwise the reader
    // that holds it last lets it go.
    if (ownedAlone(w.Bytes) && m_free.size() < MaxPending + 2)
      m_free.push_back(std::move(w.Bytes));
    m_changed.notify_all();
  }
}
