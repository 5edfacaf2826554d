#pragma once

// The 64 steps of the MD5 compression (RFC 1321) over one 64-byte block,
// written once for any vector of 32-bit lanes: Ops supplies the lane type V
// and its operations (add, the four round functions, rotl<S>, splat), so the
// same code digests one stream or two interleaved ones in general-purpose
// registers, or several independent streams side by side in vector
// registers. Ops::pin(x) keeps the compiler from regrouping a sum (an empty
// asm on x). Include it only in a file of its own kernel: the instantiations
// carry that file's target options.

#include <cstddef>
#include <cstdint>
#include <utility>

namespace md5rounds {

inline constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline constexpr int Shift[4][4] = {
    {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr int wordOf(int step) {
  switch (step / 16) {
  case 0:
    return step;
  case 1:
    return (5 * step + 1) % 16;
  case 2:
    return (3 * step + 5) % 16;
  default:
    return (7 * step) % 16;
  }
}

// One step: the roles a, b, c, d move one register on with every step, so
// step I works on V[-I], V[1-I], V[2-I], V[3-I] (mod 4).
template <class Ops, int I> inline void step(typename Ops::V (&v)[4], const typename Ops::V *w) {
  using V = typename Ops::V;
  constexpr int round = I / 16;
  V &a = v[(4 - I % 4) % 4];
  const V b = v[(5 - I % 4) % 4];
  const V c = v[(6 - I % 4) % 4];
  const V d = v[(7 - I % 4) % 4];
  // a + w + K does not wait for b: only f and what follows lie on the chain
  // of dependent steps.
  V early = Ops::add(a, Ops::add(w[wordOf(I)], Ops::splat(K[I])));
  V f;
  if constexpr (round == 0)
    f = Ops::F(b, c, d);
  else if constexpr (round == 1 && Ops::SplitG) {
    // G = (b & d) | (c & ~d), whose two halves never share a bit: c & ~d
    // is added before b is known, leaving one operation of G on the chain.
    early = Ops::add(early, Ops::andNot(d, c));
    f = Ops::bitAnd(b, d);
  } else if constexpr (round == 1)
    f = Ops::G(b, c, d);
  else if constexpr (round == 2)
    f = Ops::H(b, c, d);
  else
    f = Ops::I(b, c, d);
  // Kept apart, or the compiler regroups the sum with f first, which puts
  // one more addition on the chain.
  Ops::pin(early);
  const V sum = Ops::add(early, f);
  a = Ops::add(b, Ops::template rotl<Shift[round][I % 4]>(sum));
}

template <class Ops, int... I>
inline void allSteps(typename Ops::V (&v)[4], const typename Ops::V *w,
                     std::integer_sequence<int, I...>) {
  (step<Ops, I>(v, w), ...);
}

// Runs one block's 16 message words W through the state H (a, b, c, d).
template <class Ops> inline void compress(typename Ops::V (&h)[4], const typename Ops::V *w) {
  typename Ops::V v[4] = {h[0], h[1], h[2], h[3]};
  allSteps<Ops>(v, w, std::make_integer_sequence<int, 64>());
  for (int i = 0; i < 4; ++i)
    h[i] = Ops::add(h[i], v[i]);
}

// Runs Blocks 64-byte blocks of each of Ops::Lanes streams through their
// states (a, b, c, d each): stream i reads Data[i] and updates *States[i].
// Ops::loadWords(Data, Offset, W) sets W[j] to word j of every stream's block
// at Offset.
template <class Ops>
inline void lanes(uint32_t (*const *States)[4], const unsigned char *const *Data, size_t Blocks) {
  using V = typename Ops::V;
  constexpr int Lanes = Ops::Lanes;
  alignas(64) uint32_t column[4][Lanes];
  for (int i = 0; i < Lanes; ++i)
    for (int j = 0; j < 4; ++j)
      column[j][i] = (*States[i])[j];
  V h[4];
  for (int j = 0; j < 4; ++j)
    h[j] = Ops::loadColumn(column[j]);
  for (size_t at = 0; at < Blocks * 64; at += 64) {
    V w[16];
    Ops::loadWords(Data, at, w);
    compress<Ops>(h, w);
  }
  for (int j = 0; j < 4; ++j)
    Ops::storeColumn(column[j], h[j]);
  for (int i = 0; i < Lanes; ++i)
    for (int j = 0; j < 4; ++j)
      (*States[i])[j] = column[j][i];
}

} // namespace md5rounds
