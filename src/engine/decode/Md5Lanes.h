#pragma once

#include <QByteArray>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TMd5Context;

// One helper thread that digests the MD5 streams of several writers at once.
// A stream's bytes form one long chain of dependent steps, so one stream
// cannot use more than a sliver of a core; the streams that have bytes
// waiting are digested side by side in the processor's vector lanes
// (md5compress::lanes), for little more than the cost of one. A stream
// alone is digested on its own.
//
// The writers' side is TMd5Pipeline: the decoder threads of a pool share
// one TMd5Lanes. Each stream keeps at most MaxPendingBlocks blocks waiting,
// so memory stays bounded, and gets its digested blocks back for reuse.
//
//   TMd5Lanes lanes;
//   TMd5Pipeline a(&lanes), b(&lanes);   // each fed by its own thread
class TMd5Lanes {
public:
  static constexpr size_t MaxPendingBlocks = 1;

  TMd5Lanes();
  // Every stream must be closed first.
  ~TMd5Lanes();
  TMd5Lanes(const TMd5Lanes &) = delete;
  TMd5Lanes &operator=(const TMd5Lanes &) = delete;

  struct TBlock {
    QByteArray Bytes;
    qsizetype Used = 0;
  };
  class TStream;

  TStream *open();
  void close(TStream *Stream);
  // Queues a block of the stream; waits while MaxPendingBlocks wait.
  void push(TStream &Stream, TBlock Block);
  void waitForRoom(TStream &Stream);
  // A digested block of the stream at least AtLeast long that nobody else
  // still reads; an empty array when there is none.
  QByteArray reuse(TStream &Stream, qsizetype AtLeast);
  // Waits until everything queued is digested; the digest, and the stream
  // starts again.
  QByteArray finish(TStream &Stream);
  // Drops what is queued; the stream goes on from Seed's bytes (copied
  // before this returns), or starts again.
  void reset(TStream &Stream, const TMd5Context *Seed);

  // Rounds in which two streams or more were digested side by side, and
  // rounds of one stream alone (for tests and the benchmarks).
  size_t sharedRounds() const;
  size_t soloRounds() const;

private:
  void run();
  void serveControls(); // resets and finishes that can be done now
  std::vector<TStream *> gather();
  static void digest(const std::vector<TStream *> &Active, size_t &Shared, size_t &Solo);

  mutable std::mutex m_lock;
  std::condition_variable m_work; // the helper waits on it
  std::vector<std::unique_ptr<TStream>> m_streams;
  size_t m_next = 0; // where the next gathering starts, when lanes are short
  size_t m_sharedRounds = 0;
  size_t m_soloRounds = 0;
  bool m_quit = false;
  std::thread m_thread;
};
