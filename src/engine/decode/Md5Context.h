#pragma once

#include "engine/decode/Md5Compress.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// A running MD5 digest (RFC 1321) of a file being written. Not copyable;
// copyFrom goes on from another context's bytes.
//
// Whole blocks may also be run through its chaining value elsewhere, for
// example beside other streams in vector lanes (TMd5Lanes): while aligned()
// (no partial block held), state() is the chaining value of every byte fed,
// and advance() counts the blocks run through it meanwhile.
class TMd5Context {
public:
  TMd5Context() { reset(); }
  TMd5Context(const TMd5Context &) = delete;
  TMd5Context &operator=(const TMd5Context &) = delete;

  void reset();
  // Continues from where Other stands (the same bytes fed so far).
  void copyFrom(const TMd5Context &Other);
  void update(const void *Data, size_t Len);
  // The 16 digest bytes; the context starts again afterwards.
  QByteArray finish();

  bool aligned() const { return m_length % 64 == 0; }
  // Bytes to feed before the context is aligned again.
  size_t toAlign() const { return size_t((64 - m_length % 64) % 64); }
  md5compress::TState &state() { return m_state; }
  void advance(size_t Blocks) { m_length += uint64_t(Blocks) * 64; }

private:
  md5compress::TState m_state;
  uint64_t m_length = 0; // bytes fed
  unsigned char m_buffer[64];
};
