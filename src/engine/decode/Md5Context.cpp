/*
 * Computes MD5 over input split at any point: update compresses whole 64-byte blocks straight from
 * the caller's memory and keeps the remainder in m_buffer, filled to m_length % 64. finish sends
 * the padding through update too, then resets.
 */
#include "engine/decode/Md5Context.h"

#include <algorithm>
#include <cstring>

void TMd5Context::reset() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_length = 0;
}

void TMd5Context::copyFrom(const TMd5Context &Other) {
  std::memcpy(m_state, Other.m_state, sizeof m_state);
  m_length = Other.m_length;
  std::memcpy(m_buffer, Other.m_buffer, sizeof m_buffer);
}

void TMd5Context::update(const void *Data, size_t Len) {
  const unsigned char *p = static_cast<const unsigned char *>(Data);
  const size_t held = size_t(m_length % 64);
  m_length += Len;
  if (held > 0) {
    const size_t n = std::min(Len, 64 - held);
    std::memcpy(m_buffer + held, p, n);
    p += n;
    Len -= n;
    if (held + n < 64)
      return;
    md5compress::blocks(m_state, m_buffer, 1);
  }
  md5compress::blocks(m_state, p, Len / 64);
  std::memcpy(m_buffer, p + Len / 64 * 64, Len % 64);
}

QByteArray TMd5Context::finish() {
  // Taken before the padding, because update adds to m_length.
  const uint64_t bits = m_length * 8;
  unsigned char pad[72] = {0x80};
  // With 55 bytes held this is 1; with 56 it is 64, spilling into another block.
  const size_t padLen = 1 + (55 - m_length % 64 + 64) % 64; // to 56 mod 64
  unsigned char lengthBytes[8];
  for (int i = 0; i < 8; ++i)
    lengthBytes[i] = static_cast<unsigned char>(bits >> (8 * i));
  update(pad, padLen);
  update(lengthBytes, 8);
  QByteArray digest(16, Qt::Uninitialized);
  for (int i = 0; i < 16; ++i)
    digest[i] = char(m_state[i / 4] >> (8 * (i % 4)));
  reset();
  return digest;
}
