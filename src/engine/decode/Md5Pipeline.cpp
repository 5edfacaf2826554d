#include "engine/decode/Md5Pipeline.h"

#include "engine/decode/Md5Context.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

TMd5Pipeline::TMd5Pipeline() : m_thread([this] { run(); }) {}

TMd5Pipeline::~TMd5Pipeline() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
    m_changed.notify_all();
  }
  m_thread.join();
}

QByteArray TMd5Pipeline::freeBuffer(qsizetype AtLeast) {
  {
    std::lock_guard guard(m_lock);
    for (auto it = m_free.begin(); it != m_free.end(); ++it) {
      // A block digested may still be read by its writer.
      if (it->size() >= AtLeast && it->isDetached()) {
        std::atomic_thread_fence(std::memory_order_acquire);
        QByteArray b = std::move(*it);
        m_free.erase(it);
        return b;
      }
    }
  }
  return QByteArray(std::max(AtLeast, BlockSize), Qt::Uninitialized);
}

void TMd5Pipeline::update(const void *Data, size_t Len) {
  const char *p = static_cast<const char *>(Data);
  while (Len > 0) {
    if (m_current.Bytes.isEmpty()) {
      m_current.Bytes = freeBuffer(BlockSize);
      m_current.Used = 0;
    }
    const size_t n = std::min(Len, size_t(m_current.Bytes.size() - m_current.Used));
    std::memcpy(m_current.Bytes.data() + m_current.Used, p, n);
    m_current.Used += qsizetype(n);
    p += n;
    Len -= n;
    if (m_current.Used == m_current.Bytes.size())
      handOver(std::exchange(m_current, Block()));
  }
}

void TMd5Pipeline::take(QByteArray &Buffer, qsizetype Len) {
  if (m_current.Used > 0) // copied bytes come first
    handOver(std::exchange(m_current, Block()));
  const qsizetype size = Buffer.size();
  if (Len <= 0)
    return;
  // The buffer in place of this one is taken once there is room: by then
  // a block digested meanwhile can be it, in place of a new one.
  waitForRoom();
  handOver(Block{std::exchange(Buffer, freeBuffer(size)), std::min(Len, size)});
}

void TMd5Pipeline::waitForRoom() {
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [&] { return m_pending.size() < MaxPendingBlocks; });
}

void TMd5Pipeline::handOver(Block Full) {
  std::unique_lock lock(m_lock);
  m_changed.wait(lock, [&] { return m_pending.size() < MaxPendingBlocks; });
  m_pending.push_back(std::move(Full));
  m_changed.notify_all();
}

QByteArray TMd5Pipeline::finish() {
  if (m_current.Used > 0)
    handOver(std::exchange(m_current, Block()));
  std::unique_lock lock(m_lock);
  m_finish = true;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return !m_finish; });
  return std::exchange(m_digest, QByteArray());
}

void TMd5Pipeline::reset(const TMd5Context *Seed) {
  m_current.Used = 0;
  std::unique_lock lock(m_lock);
  m_restart = true;
  m_seed = Seed;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return !m_restart; });
}

void TMd5Pipeline::run() {
  TMd5Context ctx;
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return m_quit || m_restart || m_finish || !m_pending.empty(); });
    if (m_restart) {
      for (Block &b : m_pending)
        m_free.push_back(std::move(b.Bytes));
      m_pending.clear();
      if (m_seed)
        ctx.copyFrom(*m_seed);
      else
        ctx.reset();
      m_seed = nullptr;
      m_restart = false;
      m_changed.notify_all();
      continue;
    }
    if (!m_pending.empty()) {
      Block block = std::move(m_pending.front());
      m_pending.pop_front();
      m_changed.notify_all(); // room for the writer
      lock.unlock();
      ctx.update(block.Bytes.constData(), size_t(block.Used));
      lock.lock();
      m_free.push_back(std::move(block.Bytes));
      continue;
    }
    if (m_finish) {
      m_digest = ctx.finish();
      m_finish = false;
      m_changed.notify_all();
      continue;
    }
    if (m_quit)
      return;
  }
}
