/*
 * Copies the fed bytes into blocks and hashes them in order on one helper thread. Full blocks go
 * through m_pending to run() and come back through m_free. One lock and one condition variable
 * serve both directions, so every wait tests its own condition again; m_current belongs to the
 * feeding thread and needs no lock.
 */
#include "engine/Md5Pipeline.h"

#include "engine/Md5Context.h"

#include <cstring>

TMd5Pipeline::TMd5Pipeline() : m_thread([this] { run(); }) {}

TMd5Pipeline::~TMd5Pipeline() {
  {
    std::lock_guard guard(m_lock);
    m_quit = true;
    m_changed.notify_all();
  }
  // Joined after the lock is released, since run() needs it to see m_quit.
  m_thread.join();
}

void TMd5Pipeline::update(const void *Data, size_t Len) {
  const unsigned char *p = static_cast<const unsigned char *>(Data);
  while (Len > 0) {
    // An empty buffer means there is no current block. Reused blocks keep their full size, so
    // resetting Used is enough.
    if (m_current.Bytes.empty()) {
      std::lock_guard guard(m_lock);
      if (!m_free.empty()) {
        m_current = std::move(m_free.back());
        m_free.pop_back();
      } else {
        m_current.Bytes.resize(BlockSize);
      }
      m_current.Used = 0;
    }
    const size_t n = std::min(Len, m_current.Bytes.size() - m_current.Used);
    std::memcpy(m_current.Bytes.data() + m_current.Used, p, n);
    m_current.Used += n;
    p += n;
    Len -= n;
    if (m_current.Used == m_current.Bytes.size())
      handOver();
  }
}

void TMd5Pipeline::handOver() {
  std::unique_lock lock(m_lock);
  // With 8 blocks pending, one being hashed and the current one, at most 10 blocks exist.
  m_changed.wait(lock, [&] { return m_pending.size() < MaxPendingBlocks; });
  m_pending.push_back(std::move(m_current));
  m_current = Block();
  m_changed.notify_all();
}

QByteArray TMd5Pipeline::finish() {
  // The partly filled last block has to be queued before m_finish is set; run() empties m_pending
  // first, so the digest covers it.
  if (m_current.Used > 0)
    handOver();
  std::unique_lock lock(m_lock);
  m_finish = true;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return !m_finish; });
  return std::exchange(m_digest, QByteArray());
}

void TMd5Pipeline::reset() {
  if (!m_current.Bytes.empty()) {
    m_current.Used = 0;
  }
  std::unique_lock lock(m_lock);
  m_restart = true;
  m_changed.notify_all();
  m_changed.wait(lock, [&] { return !m_restart; });
}

void TMd5Pipeline::run() {
  TMd5Context ctx;
  std::unique_lock lock(m_lock);
  for (;;) {
    m_changed.wait(lock, [&] { return m_quit || m_restart || m_finish || !m_pending.empty(); });
    // Tested before the pending blocks, so a reset drops them unhashed.
    if (m_restart) {
      for (Block &b : m_pending)
        m_free.push_back(std::move(b));
      m_pending.clear();
      ctx.reset();
      m_restart = false;
      m_changed.notify_all();
      continue;
    }
    if (!m_pending.empty()) {
      Block block = std::move(m_pending.front());
      m_pending.pop_front();
      m_changed.notify_all(); // room for the writer
      // Hashing without the lock lets the writer queue more blocks meanwhile.
      lock.unlock();
      ctx.update(block.Bytes.data(), block.Used);
      lock.lock();
      m_free.push_back(std::move(block));
      continue;
    }
    if (m_finish) {
      m_digest = ctx.finish();
      m_finish = false;
      m_changed.notify_all();
      continue;
    }
    // Tested last: blocks still pending are hashed before the thread ends.
    if (m_quit)
      return;
  }
}
