#include "foundation/Crc32.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr std::array<quint32, 256> makeTable() {
  std::array<quint32, 256> table{};
  for (quint32 i = 0; i < 256; ++i) {
    quint32 c = i;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    }
    table[i] = c;
  }
  return table;
}

quint32 zlibCrc(quint32 crc, const unsigned char *data, qint64 len) {
  return quint32(crc32_z(crc, data, z_size_t(len)));
}

#if defined(__x86_64__)

// Below this a call is cheaper through zlib than setting up the folding.
constexpr qint64 FoldingThreshold = 256;

// Carry-less multiplication folds the data 64 bytes at a time: four 128-bit
// lanes are each multiplied forward by x^512 (mod the polynomial) and added
// to the next 64 bytes, then the lanes are folded into one by x^128, and the
// 16 bytes that are left are congruent to everything before them, so the
// table walk over them and the tail gives the CRC. The constants are the
// powers of x modulo the bit-reflected polynomial, shifted as the folding
// needs them: x^(512+32) and x^(512-32) for four lanes, x^(128+32) and
// x^(128-32) for one.
__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i lane, __m128i next,
                                                           __m128i powers) {
  const __m128i low = _mm_clmulepi64_si128(lane, powers, 0x00);
  const __m128i high = _mm_clmulepi64_si128(lane, powers, 0x11);
  return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

__attribute__((target("pclmul,sse2"))) quint32 foldedCrc(quint32 crc, const unsigned char *data,
                                                         qint64 len) {
  const __m128i byFour = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
  const __m128i byOne = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
  const auto load = [](const unsigned char *p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
  };
  // The register's start value, as the complement of zlib's, goes into the
  // first four bytes.
  __m128i lanes[4] = {_mm_xor_si128(load(data), _mm_cvtsi32_si128(int(~crc))), load(data + 16),
                      load(data + 32), load(data + 48)};
  data += 64;
  len -= 64;
  for (; len >= 64; data += 64, len -= 64) {
    for (int i = 0; i < 4; ++i) {
      lanes[i] = fold(lanes[i], load(data + 16 * i), byFour);
    }
  }
  __m128i rest = lanes[0];
  for (int i = 1; i < 4; ++i) {
    rest = fold(rest, lanes[i], byOne);
  }
  for (; len >= 16; data += 16, len -= 16) {
    rest = fold(rest, load(data), byOne);
  }
  alignas(16) unsigned char left[16];
  _mm_store_si128(reinterpret_cast<__m128i *>(left), rest);
  // The 16 bytes carry the start value already: the walk over them starts
  // from an empty register (zlib's start value 0xFFFFFFFF).
  return zlibCrc(zlibCrc(0xFFFFFFFFu, left, 16), data, len);
}

bool cpuFolds() {
  static const bool folds = __builtin_cpu_supports("pclmul"); // SSE2 is in every x86-64
  return folds;
}

#endif

} // namespace

constinit const std::array<quint32, 256> CRC32Table = makeTable();

// Both forms give zlib's crc32; large buffers are folded with carry-less
// multiplication where the processor has it. The raw form only removes
// zlib's inversions on the way in and out.
quint32 UpdateCRC32(quint32 CRC, const void *Buffer, qint64 Len) {
  if (!Buffer || Len <= 0) {
    return CRC;
  }
  const auto *data = static_cast<const unsigned char *>(Buffer);
#if defined(__x86_64__)
  if (Len >= FoldingThreshold && cpuFolds()) {
    return foldedCrc(CRC, data, Len);
  }
#endif
  return zlibCrc(CRC, data, Len);
}

quint32 UpdateCRC32Raw(quint32 CRC, const void *Buffer, qint64 Len) {
  if (!Buffer || Len <= 0) {
    return CRC;
  }
  return ~UpdateCRC32(~CRC, Buffer, Len);
}
