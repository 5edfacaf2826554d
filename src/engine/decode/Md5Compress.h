#pragma once

#include <cstddef>
#include <cstdint>

// The MD5 compression function (RFC 1321) over whole 64-byte blocks, for one
// stream or for several independent streams at once. MD5 is one long chain
// of dependent steps, so one stream cannot use more than a sliver of a
// core; streams side by side in vector lanes share the same instructions and
// cost little more than one.
namespace md5compress {

// The chaining value of one stream: a, b, c, d.
using TState = uint32_t[4];

// Runs Blocks blocks at Data through State.
void blocks(TState &State, const unsigned char *Data, size_t Blocks);

// The number of streams the widest kernel of this processor digests at
// once: 16 (AVX-512), 8 (AVX2) or 1.
int laneWidth();

// Runs Blocks blocks of each of Lanes streams (1 .. laneWidth()) through
// their states: stream i reads Data[i] and updates *States[i].
void lanes(TState *const *States, const unsigned char *const *Data, int Lanes, size_t Blocks);

} // namespace md5compress
