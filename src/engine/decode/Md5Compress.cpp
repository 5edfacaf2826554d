#include "engine/decode/Md5Compress.h"

#include "engine/decode/Md5CompressLanes.h"
#include "engine/decode/Md5Rounds.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstring>
#include <vector>

namespace md5compress {

namespace {

uint32_t littleEndianWord(const unsigned char *p) {
  uint32_t w;
  std::memcpy(&w, p, 4);
  if constexpr (std::endian::native == std::endian::big)
    w = __builtin_bswap32(w);
  return w;
}

struct TScalarOps {
  using V = uint32_t;
  static constexpr int Lanes = 1;
  static constexpr bool SplitG = true;
  static void pin(V &x) { asm("" : "+r"(x)); }
  static V add(V a, V b) { return a + b; }
  static V splat(uint32_t k) { return k; }
  static V F(V b, V c, V d) { return d ^ (b & (c ^ d)); }
  static V andNot(V x, V y) { return ~x & y; }
  static V bitAnd(V x, V y) { return x & y; }
  static V H(V b, V c, V d) { return b ^ c ^ d; }
  static V I(V b, V c, V d) { return c ^ (b | ~d); }
  template <int S> static V rotl(V x) { return std::rotl(x, S); }
  static V loadColumn(const uint32_t *p) { return *p; }
  static void storeColumn(uint32_t *p, V v) { *p = v; }
  static void loadWords(const unsigned char *const *Data, size_t At, V *W) {
    for (int j = 0; j < 16; ++j)
      W[j] = littleEndianWord(Data[0] + At + 4 * j);
  }
};

// Two streams interleaved step by step in general-purpose registers: each
// chain of dependent steps leaves most of the core's integer units idle, so
// two go at the pace of one.
struct TPairOps {
  struct V {
    uint32_t P, Q;
  };
  static constexpr int Lanes = 2;
  static constexpr bool SplitG = true;
  static void pin(V &x) { asm("" : "+r"(x.P), "+r"(x.Q)); }
  static V add(V a, V b) { return {a.P + b.P, a.Q + b.Q}; }
  static V splat(uint32_t k) { return {k, k}; }
  static V F(V b, V c, V d) { return {TScalarOps::F(b.P, c.P, d.P), TScalarOps::F(b.Q, c.Q, d.Q)}; }
  static V andNot(V x, V y) { return {~x.P & y.P, ~x.Q & y.Q}; }
  static V bitAnd(V x, V y) { return {x.P & y.P, x.Q & y.Q}; }
  static V H(V b, V c, V d) { return {b.P ^ c.P ^ d.P, b.Q ^ c.Q ^ d.Q}; }
  static V I(V b, V c, V d) { return {TScalarOps::I(b.P, c.P, d.P), TScalarOps::I(b.Q, c.Q, d.Q)}; }
  template <int S> static V rotl(V x) { return {std::rotl(x.P, S), std::rotl(x.Q, S)}; }
  static V loadColumn(const uint32_t *p) { return {p[0], p[1]}; }
  static void storeColumn(uint32_t *p, V v) {
    p[0] = v.P;
    p[1] = v.Q;
  }
  static void loadWords(const unsigned char *const *Data, size_t At, V *W) {
    for (int j = 0; j < 16; ++j) {
      W[j].P = littleEndianWord(Data[0] + At + 4 * j);
      W[j].Q = littleEndianWord(Data[1] + At + 4 * j);
    }
  }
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
  TState *state = &State;
  md5rounds::lanes<TScalarOps>(&state, &Data, Blocks);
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

namespace {

// Seconds for one call of lanes() over Streams streams of Blocks blocks, the
// best of a few.
double secondsFor(int Streams, size_t Blocks) {
  const std::vector<unsigned char> data(Blocks * 64, 0x5a);
  TState states[16] = {};
  TState *statePtrs[16];
  const unsigned char *dataPtrs[16];
  for (int i = 0; i < Streams; ++i) {
    statePtrs[i] = &states[i];
    dataPtrs[i] = data.data();
  }
  double best = 1e9;
  for (int round = 0; round < 3; ++round) {
    const auto start = std::chrono::steady_clock::now();
    lanes(statePtrs, dataPtrs, Streams, Blocks);
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

int measuredHelperWidth() {
  if (laneWidth() == 1)
    return 2;
  // Where a vector step takes about as long as a scalar one, four streams
  // in the narrowest vector on one core go nearly at the pace of two pairs
  // on two cores; where it takes twice as long (some processors' vector
  // units), a pair costs as little per byte and goes twice as fast.
  constexpr size_t Blocks = 256;
  const double pair = secondsFor(2, Blocks);
  const double four = secondsFor(4, Blocks);
  return four <= pair * 1.25 ? laneWidth() : 2;
}

} // namespace

int helperWidth() {
  static const int width = measuredHelperWidth();
  return width;
}

void lanes(TState *const *States, const unsigned char *const *Data, int Lanes, size_t Blocks) {
  if (Lanes == 2) {
    md5rounds::lanes<TPairOps>(States, Data, Blocks);
    return;
  }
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
