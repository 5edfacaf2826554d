#pragma once

#include <cstddef>
#include <cstdint>

// The MD5 compression function (RFC 1321) over whole 64-byte blocks, for one
// stream or for several independent streams at once. MD5 is one long chain
// of dependent steps, so one stream cannot use more than a sliver of a
// core; two streams interleaved, or streams side by side in vector lanes,
// share the core for little more than the cost of one.
namespace md5compress {

// The chaining value of one stream: a, b, c, d.
using TState = uint32_t[4];

// Runs Blocks blocks at Data through State.
void blocks(TState &State, const unsigned char *Data, size_t Blocks);

// The number of streams the widest kernel of this processor digests at
// once: 16 (AVX-512), 8 (AVX2) or 1.
int laneWidth();

// How many streams one helper thread best digests at once: laneWidth()
// where the vector kernels keep each stream near the pace of a stream alone,
// otherwise 2 (a pair interleaved in general-purpose registers goes at the
// pace of one stream alone). Measured once, in well under a millisecond.
int helperWidth();

// Runs Blocks blocks of each of Lanes streams (1 .. laneWidth(), and 2 on
// any processor) through their states: stream i reads Data[i] and updates
// *States[i].
void lanes(TState *const *States, const unsigned char *const *Data, int Lanes, size_t Blocks);

} // namespace md5compress
