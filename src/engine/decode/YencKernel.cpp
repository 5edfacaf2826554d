/*
 * Decodes the data lines of a yEnc part with one shared kernel body compiled at several vector
 * widths, and picks the kernel to run from what the processor supports. The body is included once
 * per width, with macros that name the function and the helper that decodes a vector and marks its
 * special bytes. On x86 the 64-byte kernel handles ordinary blocks itself and passes the rest to
 * the 32-byte one, so both must keep the same rules for State, the line budget and the stop
 * conditions. Callers get a function pointer and carry State from one call to the next.
 */
#include "engine/decode/YencKernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <QtGlobal>

#include <algorithm>
#include <immintrin.h>
#define ZENDRIK_YENC_X86 1
#endif

// Width 0 compiles the vector loop out of the body, which leaves the byte-by-byte path. This
// include stands outside the unnamed namespace because the header declares the function.
#define YK_NAME YencKernelScalar
#define YK_WIDTH 0
#include "engine/decode/YencKernelBody.h"
#undef YK_NAME
#undef YK_WIDTH

#ifdef ZENDRIK_YENC_X86

namespace {

// Stores all 16 decoded bytes even when some are special. The body then advances only to the
// lowest set bit, so what lies beyond it is scratch that later output overwrites. For "ab=c" bit 2
// is the lowest one set and two bytes count. Needs 16 readable and 16 writable bytes.
inline unsigned plainMaskSse2(const unsigned char *src, unsigned char *dst) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  // The subtraction wraps modulo 256, as yEnc needs: byte 5 becomes 219.
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_sub_epi8(v, _mm_set1_epi8(42)));
  return unsigned(_mm_movemask_epi8(hit));
}

#define YK_NAME kernelSse2
#define YK_WIDTH 16
#define YK_PLAIN_MASK plainMaskSse2
#include "engine/decode/YencKernelBody.h"
#undef YK_NAME
#undef YK_WIDTH
#undef YK_PLAIN_MASK

// clang takes the target through an attribute on every function of the
// region; GCC through its target pragma.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

// The 32-byte counterpart; it has to stand inside the AVX2 target region to use these intrinsics.
inline unsigned plainMaskAvx2(const unsigned char *src, unsigned char *dst) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(src));
  const __m256i hit = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('=')),
                                                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\r'))),
                                      _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
  _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst), _mm256_sub_epi8(v, _mm256_set1_epi8(42)));
  return unsigned(_mm256_movemask_epi8(hit));
}

#define YK_NAME kernelAvx2
#define YK_WIDTH 32
#define YK_PLAIN_MASK plainMaskAvx2
#include "engine/decode/YencKernelBody.h"
#undef YK_NAME
#undef YK_WIDTH
#undef YK_PLAIN_MASK

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw,avx512vbmi2,popcnt"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw,avx512vbmi2,popcnt")
#endif

// Whole 64-byte blocks at a time: the bytes after an "=" are decoded with the
// extra 64 taken off, and the "=", CR and LF bytes are squeezed out with one
// compress. A block with anything unusual (an "=" at a line start, before
// another special byte or at the block's end, or a line budget running out)
// goes through the AVX2 kernel, which knows every rule.
TYencKernelRun kernelAvx512(const unsigned char *Src, size_t SrcLen, unsigned char *Dst,
                            size_t DstRoom, TYencKernelState &State, size_t LineBudget) {
  size_t i = 0, o = 0, lines = 0;
  const __m512i eq = _mm512_set1_epi8('=');
  const __m512i cr = _mm512_set1_epi8('\r');
  const __m512i lf = _mm512_set1_epi8('\n');
  const __m512i off = _mm512_set1_epi8(42);
  const __m512i escOff = _mm512_set1_epi8(64);
  while (i < SrcLen) {
    // A pending escape would change the first byte's offset, so it goes to the other kernel. The
    // room test asks for 64 bytes because a full vector is stored even when fewer are kept.
    if (!State.Escape && i + 64 <= SrcLen && DstRoom - o >= 64) {
      const __m512i v = _mm512_loadu_si512(Src + i);
      const quint64 e = _mm512_cmpeq_epi8_mask(v, eq);
      const quint64 c = _mm512_cmpeq_epi8_mask(v, cr);
      const quint64 l = _mm512_cmpeq_epi8_mask(v, lf);
      const quint64 s = e | c | l;
      const __m512i plain = _mm512_sub_epi8(v, off);
      if (s == 0) {
        _mm512_storeu_si512(Dst + o, plain);
        i += 64;
        o += 64;
        State.LineStart = false;
        continue;
      }
      // Bit n is set when byte n may begin a line. A CR does not end a line start, so an "=" after
      // LF CR still counts; marking the byte after any CR is deliberately broad and leaves the
      // exact decision to the AVX2 kernel.
      const quint64 afterBreak = (l << 1) | (c << 1) | (State.LineStart ? 1u : 0u);
      const size_t blockLines = size_t(_mm_popcnt_u64(l));
      // The budget test is strict because decoding must stop right behind the last permitted LF:
      // with 3 lines left, a block holding 3 LFs takes the slow path.
      if (!(e & afterBreak) && !((e << 1) & s) && !(e >> 63) && blockLines < LineBudget - lines) {
        // Shifting the "=" mask by one selects the escaped bytes, which lose 42 + 64 = 106 in all:
        // "=}" gives 125 - 106 = 19.
        const __m512i decoded = _mm512_mask_sub_epi8(plain, e << 1, plain, escOff);
        const quint64 keep = ~s;
        // The kept bytes move to the front and the whole vector is stored, but the output advances
        // only by their number: a block with one "=", one CR and one LF yields 61.
        _mm512_storeu_si512(Dst + o, _mm512_maskz_compress_epi8(keep, decoded));
        o += size_t(_mm_popcnt_u64(keep));
        i += 64;
        lines += blockLines;
        // CRs leave the line start as it was, so they are skipped when looking for the last byte
        // that matters. In a block ending LF CR that is byte 62, and the next byte begins a line.
        // A block of nothing but CRs keeps the old flag, and the count of leading zeros is
        // undefined for zero.
        const quint64 notCr = ~c;
        if (notCr) // the block's last byte that is not a CR: an LF starts a line
          State.LineStart = (l >> (63 - __builtin_clzll(notCr))) & 1;
        continue;
      }
    }
    // At most 64 bytes take the slow path before the fast one is tried again from wherever it
    // ended.
    const size_t window = std::min<size_t>(64, SrcLen - i);
    const TYencKernelRun r =
        kernelAvx2(Src + i, window, Dst + o, DstRoom - o, State, LineBudget - lines);
    i += r.Consumed;
    o += r.Produced;
    lines += r.Lines;
    // An early stop means a possible control line, a full output or a spent budget, and the caller
    // must see each of them. The budget is tested separately because its last LF can be the
    // window's final byte.
    if (r.Consumed < window || lines >= LineBudget)
      break;
  }
  return {i, o, lines};
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// These checks must cover each feature in the target list that kernelAvx512 is compiled with,
// including AVX2 for the kernel it falls back on.
bool hasAvx512Vbmi2() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") &&
         __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
         __builtin_cpu_supports("popcnt");
}

struct TKernelChoice {
  TYencKernel run;
  const char *name;
};

TKernelChoice chooseKernel() {
  // Fills the processor data that the checks read, in case this runs before the runtime's own
  // start-up code has done so.
  __builtin_cpu_init();
  if (hasAvx512Vbmi2())
    return {kernelAvx512, "avx512vbmi2"};
  if (__builtin_cpu_supports("avx2"))
    return {kernelAvx2, "avx2"};
  return {kernelSse2, "sse2"};
}

const TKernelChoice &kernel() {
  // A local static is initialised once, on the first call, even when several threads arrive
  // together.
  static const TKernelChoice choice = chooseKernel();
  return choice;
}

} // namespace

TYencKernel YencKernel() {
  return kernel().run;
}
const char *YencKernelName() {
  return kernel().name;
}

// Tests the processor afresh instead of using the stored choice; the order matches chooseKernel,
// so the first entry is the kernel that YencKernel returns.
std::vector<TYencKernelEntry> YencAvailableKernels() {
  std::vector<TYencKernelEntry> kernels;
  __builtin_cpu_init();
  if (hasAvx512Vbmi2())
    kernels.push_back({"avx512vbmi2", kernelAvx512});
  if (__builtin_cpu_supports("avx2"))
    kernels.push_back({"avx2", kernelAvx2});
  kernels.push_back({"sse2", kernelSse2});
  kernels.push_back({"scalar", YencKernelScalar});
  return kernels;
}

#else

TYencKernel YencKernel() {
  return YencKernelScalar;
}
const char *YencKernelName() {
  return "scalar";
}
std::vector<TYencKernelEntry> YencAvailableKernels() {
  return {{"scalar", YencKernelScalar}};
}

#endif
