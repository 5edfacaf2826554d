#pragma once

// What the vector kernels of the MD5 lanes share at 4 and 8 lanes, whatever
// logic instructions they use: the lane type, additions, loads, and the
// message words of the streams' blocks turned from rows (one stream's block
// each) into columns (one word of every stream each). Include it only in a
// kernel's own file: everything here is local to that file, so each gets
// the code its own target options make.

#include <cstddef>
#include <cstdint>
#include <immintrin.h>

namespace md5vector {
namespace {

// 4 streams: W[j] holds word j of streams 0 .. 3.
inline void words4(const unsigned char *const *Data, size_t At, __m128i *W) {
  for (int q = 0; q < 4; ++q) {
    __m128i r[4];
    for (int i = 0; i < 4; ++i)
      r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(Data[i] + At + 16 * q));
    const __m128i t0 = _mm_unpacklo_epi32(r[0], r[1]);
    const __m128i t1 = _mm_unpackhi_epi32(r[0], r[1]);
    const __m128i t2 = _mm_unpacklo_epi32(r[2], r[3]);
    const __m128i t3 = _mm_unpackhi_epi32(r[2], r[3]);
    W[4 * q + 0] = _mm_unpacklo_epi64(t0, t2);
    W[4 * q + 1] = _mm_unpackhi_epi64(t0, t2);
    W[4 * q + 2] = _mm_unpacklo_epi64(t1, t3);
    W[4 * q + 3] = _mm_unpackhi_epi64(t1, t3);
  }
}

#if defined(__AVX2__)
// 8 streams: W[j] holds word j of streams 0 .. 7.
inline void words8(const unsigned char *const *Data, size_t At, __m256i *W) {
  for (int half = 0; half < 2; ++half) {
    __m256i r[8], t[8], u[8];
    for (int i = 0; i < 8; ++i)
      r[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(Data[i] + At + 32 * half));
    for (int i = 0; i < 4; ++i) {
      t[2 * i] = _mm256_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
      t[2 * i + 1] = _mm256_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    // u[4g + m]: in each 128-bit half k, word 4k + m of rows 4g .. 4g + 3.
    for (int g = 0; g < 2; ++g) {
      u[4 * g + 0] = _mm256_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 1] = _mm256_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 2] = _mm256_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
      u[4 * g + 3] = _mm256_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    __m256i *w = W + 8 * half;
    for (int m = 0; m < 4; ++m) {
      w[m] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x20);
      w[m + 4] = _mm256_permute2x128_si256(u[m], u[4 + m], 0x31);
    }
  }
}
#endif

struct TXmmParts {
  using V = __m128i;
  static constexpr int Lanes = 4;
  static void pin(V &x) { asm("" : "+v"(x)); }
  static V add(V a, V b) { return _mm_add_epi32(a, b); }
  static V splat(uint32_t k) { return _mm_set1_epi32(int(k)); }
  static V loadColumn(const uint32_t *p) { return _mm_load_si128(reinterpret_cast<const V *>(p)); }
  static void storeColumn(uint32_t *p, V v) { _mm_store_si128(reinterpret_cast<V *>(p), v); }
  static void loadWords(const unsigned char *const *Data, size_t At, V *W) { words4(Data, At, W); }
};

#if defined(__AVX2__)
struct TYmmParts {
  using V = __m256i;
  static constexpr int Lanes = 8;
  static void pin(V &x) { asm("" : "+v"(x)); }
  static V add(V a, V b) { return _mm256_add_epi32(a, b); }
  static V splat(uint32_t k) { return _mm256_set1_epi32(int(k)); }
  static V loadColumn(const uint32_t *p) {
    return _mm256_load_si256(reinterpret_cast<const V *>(p));
  }
  static void storeColumn(uint32_t *p, V v) { _mm256_store_si256(reinterpret_cast<V *>(p), v); }
  static void loadWords(const unsigned char *const *Data, size_t At, V *W) { words8(Data, At, W); }
};
#endif

} // namespace
} // namespace md5vector
