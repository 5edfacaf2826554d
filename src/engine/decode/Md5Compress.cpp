#include "engine/decode/Md5Compress.h"

#include "engine/decode/Md5CompressLanes.h"
#include "engine/decode/Md5Rounds.h"

#include <bit>
#include <cstring>

namespace md5compress {

namespace {

struct TScalarOps {
  using V = uint32_t;
  static V add(V a, V b) { return a + b; }
  static V splat(uint32_t k) { return k; }
  static V F(V b, V c, V d) { return d ^ (b & (c ^ d)); }
  static constexpr bool SplitG = true;
  static V andNot(V x, V y) { return ~x & y; }
  static V bitAnd(V x, V y) { return x & y; }
  static V H(V b, V c, V d) { return b ^ c ^ d; }
  static V I(V b, V c, V d) { return c ^ (b | ~d); }
  template <int S> static V rotl(V x) { return std::rotl(x, S); }
};

enum class TKernel { Scalar, Avx2, Avx512 };

TKernel bestKernel() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
    return TKernel::Avx512;
  if (__builtin_cpu_supports("avx2"))
    return TKernel::Avx2;
#endif
  return TKernel::Scalar;
}

TKernel kernel() {
  static const TKernel best = bestKernel();
  return best;
}

} // namespace

void blocks(TState &State, const unsigned char *Data, size_t Blocks) {
  uint32_t h[4] = {State[0], State[1], State[2], State[3]};
  for (; Blocks > 0; --Blocks, Data += 64) {
    uint32_t w[16];
    std::memcpy(w, Data, sizeof w); // the words are little-endian, as here
    if constexpr (std::endian::native == std::endian::big)
      for (uint32_t &word : w)
        word = __builtin_bswap32(word);
    md5rounds::compress<TScalarOps>(h, w);
  }
  std::memcpy(State, h, sizeof h);
}

int laneWidth() {
  switch (kernel()) {
  case TKernel::Avx512:
    return 16;
  case TKernel::Avx2:
    return 8;
  case TKernel::Scalar:
    break;
  }
  return 1;
}

void lanes(TState *const *States, const unsigned char *const *Data, int Lanes, size_t Blocks) {
  if (Lanes == 1 || kernel() == TKernel::Scalar) {
    for (int i = 0; i < Lanes; ++i)
      blocks(*States[i], Data[i], Blocks);
    return;
  }
  // The narrowest vector that holds them: a wider one costs more per step
  // and gives each stream no more speed. The unused lanes repeat the first
  // stream's input into states of their own that nobody reads.
  const int width = Lanes <= 4 ? 4 : Lanes <= 8 ? 8 : 16;
  TState spare[16] = {};
  TState *states[16];
  const unsigned char *data[16];
  for (int i = 0; i < width; ++i) {
    states[i] = i < Lanes ? States[i] : &spare[i];
    data[i] = i < Lanes ? Data[i] : Data[0];
  }
#if defined(__x86_64__)
  if (kernel() == TKernel::Avx512)
    lanesAvx512(width, states, data, Blocks);
  else
    lanesAvx2(width, states, data, Blocks);
#endif
}

} // namespace md5compress
