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

// Helper threads that digest the MD5 streams of several writers. A stream's
// bytes form one long chain of dependent steps, so one stream cannot use
// more than a sliver of a core; each helper takes up to Width of the streams
// that have bytes waiting and digests them at once (md5compress::lanes: two
// interleaved in general-purpose registers, more side by side in vector
// lanes), for little more than the cost of one. A stream alone is digested
// on its own.
//
// The writers' side is TMd5Pipeline: the decoder threads of a pool share
// one TMd5Lanes. Each stream keeps at most MaxPendingBlocks blocks waiting,
// so memory stays bounded, and gets its digested blocks back for reuse.
//
//   TMd5Lanes lanes(2, md5compress::helperWidth()); // two helpers
//   TMd5Pipeline a(&lanes), b(&lanes);   // each fed by its own thread
class TMd5Lanes {
public:
  static constexpr size_t MaxPendingBlocks = 1;
  static constexpr int MaxWidth = 16;

  // Width: 1 .. md5compress::laneWidth(), or 2 (at most MaxWidth).
  explicit TMd5Lanes(int Helpers = 1, int Width = 2);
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
  // A block of the stream can be queued without a wait.
  bool hasRoom(TStream &Stream);
  // A digested block of the stream at least AtLeast long that nobody else
  // still reads; an empty array when there is none.
  QByteArray reuse(TStream &Stream, qsizetype AtLeast);
  // Waits until everything queued is digested; the digest, and the stream
  // starts again.
  QByteArray finish(TStream &Stream);
  // Drops what is queued; the stream starts again.
  void reset(TStream &Stream);

  // Rounds in which two streams or more were digested at once, and rounds
  // of one stream alone (for tests and the benchmarks).
  size_t sharedRounds() const;
  size_t soloRounds() const;
  // Rounds of one stream alone begun while another helper was digesting.
  size_t soloRoundsBesideOthers() const;

private:
  void run();
  void serveControls();            // resets and finishes that can be done now
  std::vector<TStream *> gather(); // streams that no helper has in hand
  size_t waitingStreams() const;   // streams with bytes that no helper has in hand
  static void digest(const std::vector<TStream *> &Active, size_t &Shared, size_t &Solo);

  mutable std::mutex m_lock;
  std::condition_variable m_work; // the helpers wait on it
  std::vector<std::unique_ptr<TStream>> m_streams;
  size_t m_next = 0; // where the next gathering starts, when lanes are short
  size_t m_sharedRounds = 0;
  size_t m_soloRounds = 0;
  int m_inRound = 0; // helpers digesting a round without the lock
  size_t m_soloBesideRounds = 0;
  const size_t m_width;
  bool m_quit = false;
  std::vector<std::thread> m_helpers;
};
