// Built with -mavx2 (see the engine's CMakeLists): only for processors that
// have it, which md5compress::lanes checks first.
#include "engine/decode/Md5CompressLanes.h"

#if defined(__x86_64__)

#include "engine/decode/Md5Rounds.h"
#include "engine/decode/Md5VectorParts.h"

#include <immintrin.h>

namespace md5compress {

namespace {

// With SplitG true, md5rounds::step builds G from andNot and bitAnd, so no G is defined here.
struct TXmmOps : md5vector::TXmmParts {
  static constexpr bool SplitG = true;
  // The intrinsic complements its first operand: step's andNot(d, c) gives c & ~d, so the order
  // matters.
  static V andNot(V x, V y) { return _mm_andnot_si128(x, y); }
  static V bitAnd(V x, V y) { return _mm_and_si128(x, y); }
  // Picks c where b has a 1 bit (d ^ c ^ d = c) and d where it has a 0.
  static V F(V b, V c, V d) { return _mm_xor_si128(d, _mm_and_si128(b, _mm_xor_si128(c, d))); }
  static V H(V b, V c, V d) { return _mm_xor_si128(_mm_xor_si128(b, c), d); }
  static V I(V b, V c, V d) {
    // XOR with all ones stands in for ~d.
    return _mm_xor_si128(c, _mm_or_si128(b, _mm_xor_si128(d, _mm_set1_epi32(-1))));
  }
  // Two shifts make the rotation: S = 7 joins x << 7 with x >> 25.
  template <int S> static V rotl(V x) {
    return _mm_or_si128(_mm_slli_epi32(x, S), _mm_srli_epi32(x, 32 - S));
  }
};

struct TYmmOps : md5vector::TYmmParts {
  static constexpr bool SplitG = true;
  static V andNot(V x, V y) { return _mm256_andnot_si256(x, y); }
  static V bitAnd(V x, V y) { return _mm256_and_si256(x, y); }
  static V F(V b, V c, V d) {
    return _mm256_xor_si256(d, _mm256_and_si256(b, _mm256_xor_si256(c, d)));
  }
  static V H(V b, V c, V d) { return _mm256_xor_si256(_mm256_xor_si256(b, c), d); }
  static V I(V b, V c, V d) {
    return _mm256_xor_si256(c, _mm256_or_si256(b, _mm256_xor_si256(d, _mm256_set1_epi32(-1))));
  }
  template <int S> static V rotl(V x) {
    return _mm256_or_si256(_mm256_slli_epi32(x, S), _mm256_srli_epi32(x, 32 - S));
  }
};

} // namespace

void lanesAvx2(int Width, TState *const *States, const unsigned char *const *Data, size_t Blocks) {
  // Every width but 4 takes the eight-lane kernel, which reads eight entries of States and Data.
  if (Width == 4)
    md5rounds::lanes<TXmmOps>(States, Data, Blocks);
  else
    md5rounds::lanes<TYmmOps>(States, Data, Blocks);
}

} // namespace md5compress

#endif
