#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The MD5 of a byte stream, computed on a helper thread: the writer of a
// large file only copies each block into the pipeline (a memcpy), while the
// digest, far slower than decoding, runs beside it. Blocks are reused, and
// at most a few are pending, so memory stays bounded. One feeding thread.
class TMd5Pipeline {
public:
  static constexpr size_t BlockSize = 1 << 20;
  static constexpr size_t MaxPendingBlocks = 8;

  TMd5Pipeline();
  ~TMd5Pipeline();
  TMd5Pipeline(const TMd5Pipeline &) = delete;
  TMd5Pipeline &operator=(const TMd5Pipeline &) = delete;

  // Appends Len bytes to the stream; waits while too many blocks are pending.
  void update(const void *Data, size_t Len);
  // The 16 digest bytes of everything fed since the start or the last
  // finish; the pipeline then starts again.
  QByteArray finish();
  // Forgets what was fed.
  void reset();

private:
  struct Block {
    std::vector<unsigned char> Bytes;
    size_t Used = 0;
  };
  void handOver(); // queues the current block
  void run();

  std::mutex m_lock;
  std::condition_variable m_changed;
  std::deque<Block> m_pending;
  std::vector<Block> m_free;
  Block m_current;
  bool m_finish = false;  // finish() waits for the digest
  bool m_restart = false; // reset() asks for a fresh context
  bool m_quit = false;
  QByteArray m_digest;
  std::thread m_thread;
};
