#pragma once

// The vector kernels behind md5compress::lanes, each in a file built for its
// instruction set; the caller checks the processor first.

#include "engine/decode/Md5Compress.h"

namespace md5compress {

// Exactly Width streams: 4 or 8 (AVX2), 4, 8 or 16 (AVX-512F with VL). An
// unused lane may point at any readable blocks and any state.
void lanesAvx2(int Width, TState *const *States, const unsigned char *const *Data, size_t Blocks);
void lanesAvx512(int Width, TState *const *States, const unsigned char *const *Data, size_t Blocks);

} // namespace md5compress
