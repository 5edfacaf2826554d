// Built with -mavx512f -mavx512vl (see the engine's CMakeLists): only for
// processors that have both, which md5compress::lanes checks first. Each
// round function is one three-input logic instruction and each rotation one
// instruction, on vectors of 4, 8 or 16 lanes.
#include "engine/decode/Md5CompressLanes.h"

#if defined(__x86_64__)

#include "engine/decode/Md5Rounds.h"
#include "engine/decode/Md5VectorParts.h"

#include <immintrin.h>

namespace md5compress {

namespace {

// Immediates of the three-input logic: b ? c : d, d ? b : c (the
// same with the inputs reordered), b ^ c ^ d, c ^ (b | ~d).
constexpr int Select = 0xCA, Parity = 0x96, RoundI = 0x39;

struct TXmmOps : md5vector::TXmmParts {
  static constexpr bool SplitG = false;
  static V F(V b, V c, V d) { return _mm_ternarylogic_epi32(b, c, d, Select); }
  static V G(V b, V c, V d) { return _mm_ternarylogic_epi32(d, b, c, Select); }
  static V H(V b, V c, V d) { return _mm_ternarylogic_epi32(b, c, d, Parity); }
  static V I(V b, V c, V d) { return _mm_ternarylogic_epi32(b, c, d, RoundI); }
  template <int S> static V rotl(V x) { return _mm_rol_epi32(x, S); }
};

struct TYmmOps : md5vector::TYmmParts {
  static constexpr bool SplitG = false;
  static V F(V b, V c, V d) { return _mm256_ternarylogic_epi32(b, c, d, Select); }
  static V G(V b, V c, V d) { return _mm256_ternarylogic_epi32(d, b, c, Select); }
  static V H(V b, V c, V d) { return _mm256_ternarylogic_epi32(b, c, d, Parity); }
  static V I(V b, V c, V d) { return _mm256_ternarylogic_epi32(b, c, d, RoundI); }
  template <int S> static V rotl(V x) { return _mm256_rol_epi32(x, S); }
};

struct TZmmOps {
  using V = __m512i;
  static constexpr int Lanes = 16;
  static constexpr bool SplitG = false;
  static void pin(V &x) { asm("" : "+v"(x)); }
  static V add(V a, V b) { return _mm512_add_epi32(a, b); }
  static V splat(uint32_t k) { return _mm512_set1_epi32(int(k)); }
  static V F(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, Select); }
  static V G(V b, V c, V d) { return _mm512_ternarylogic_epi32(d, b, c, Select); }
  static V H(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, Parity); }
  static V I(V b, V c, V d) { return _mm512_ternarylogic_epi32(b, c, d, RoundI); }
  template <int S> static V rotl(V x) { return _mm512_rol_epi32(x, S); }
  static V loadColumn(const uint32_t *p) { return _mm512_load_si512(p); }
  static void storeColumn(uint32_t *p, V v) { _mm512_store_si512(p, v); }

  // Sixteen rows of sixteen words (one stream's block each) into sixteen
  // columns.
  static void loadWords(const unsigned char *const *Data, size_t At, V *W) {
    V r[16], t[16], u[16];
    for (int i = 0; i < 16; ++i)
      r[i] = _mm512_loadu_si512(Data[i] + At);
    for (int i = 0; i < 8; ++i) {
      t[2 * i] = _mm512_unpacklo_epi32(r[2 * i], r[2 * i + 1]);
      t[2 * i + 1] = _mm512_unpackhi_epi32(r[2 * i], r[2 * i + 1]);
    }
    // u[4g + m]: in 128-bit lane k, word 4k + m of rows 4g .. 4g + 3.
    for (int g = 0; g < 4; ++g) {
      u[4 * g + 0] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
      u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    for (int m = 0; m < 4; ++m) {
      const V low01 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0x44);
      const V high01 = _mm512_shuffle_i32x4(u[m], u[4 + m], 0xEE);
      const V low23 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0x44);
      const V high23 = _mm512_shuffle_i32x4(u[8 + m], u[12 + m], 0xEE);
      W[m] = _mm512_shuffle_i32x4(low01, low23, 0x88);
      W[4 + m] = _mm512_shuffle_i32x4(low01, low23, 0xDD);
      W[8 + m] = _mm512_shuffle_i32x4(high01, high23, 0x88);
      W[12 + m] = _mm512_shuffle_i32x4(high01, high23, 0xDD);
    }
  }
};

} // namespace

void lanesAvx512(int Width, TState *const *States, const unsigned char *const *Data,
                 size_t Blocks) {
  if (Width == 4)
    md5rounds::lanes<TXmmOps>(States, Data, Blocks);
  else if (Width == 8)
    md5rounds::lanes<TYmmOps>(States, Data, Blocks);
  else
    md5rounds::lanes<TZmmOps>(States, Data, Blocks);
}

} // namespace md5compress

#endif
