#pragma once

#include "engine/decode/Md5Lanes.h"

#include <QByteArray>

#include <cstddef>
#include <memory>

class TMd5Context;

// The MD5 of a byte stream, computed on a helper thread, so the digest (far
// slower than decoding) runs beside the decoding and the writes. The helper
// is a TMd5Lanes, shared by the pipelines of a decoder pool so that their
// streams are digested side by side, or one of the pipeline's own.
//
// The writer of a large file hands over the buffer it has just written
// (take): the pipeline keeps it until digested and gives back a free one in
// its place, so no byte is copied. Small or borrowed pieces go through
// update, which copies them into a block. At most MaxPendingBlocks wait, so
// memory stays bounded. One feeding thread.
class TMd5Pipeline {
public:
  // The digest is the slowest step: one block waiting keeps it busy, more
  // would only hold memory (with several decoder threads, most of the peak
  // above the connections' buffers).
  static constexpr qsizetype BlockSize = 1 << 18;
  static constexpr size_t MaxPendingBlocks = TMd5Lanes::MaxPendingBlocks;

  // Lanes: the shared helper (it must outlive the pipeline); without one the
  // pipeline starts its own.
  explicit TMd5Pipeline(TMd5Lanes *Lanes = nullptr);
  ~TMd5Pipeline();
  TMd5Pipeline(const TMd5Pipeline &) = delete;
  TMd5Pipeline &operator=(const TMd5Pipeline &) = delete;

  // Appends Len bytes to the stream (copied); waits while too many blocks
  // are pending.
  void update(const void *Data, size_t Len);
  // Appends the first Len bytes of Buffer to the stream without copying
  // them: the pipeline takes Buffer and leaves in its place an unshared
  // buffer at least as large. Waits while too many blocks are pending.
  void take(QByteArray &Buffer, qsizetype Len);
  // take would not wait.
  bool hasRoom();
  // The 16 digest bytes of everything fed since the start or the last
  // finish; the pipeline then starts again.
  QByteArray finish();
  // Forgets what was fed.
  void reset();

private:
  void handOver(); // queues the block update copies into
  QByteArray freeBuffer(qsizetype AtLeast);

  std::unique_ptr<TMd5Lanes> m_ownLanes;
  TMd5Lanes &m_lanes;
  TMd5Lanes::TStream *m_stream;
  TMd5Lanes::TBlock m_current; // the block update copies into
};
