/*
 * Builds several yEnc kernels from one shared body, which is included once per variant with macros
 * giving the function name, the vector width and the mask helper. On x86 the processor is asked
 * once whether it has AVX2, and both accessors then answer from that stored choice, with SSE2 as
 * the fallback. On other processors the scalar kernel is the sole one. The macros are undefined
 * after each inclusion so that the next variant can set its own.
 */
#include "engine/YencKernel.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZENDRIK_YENC_X86 1
#endif

#define YK_NAME YencKernelScalar
#define YK_WIDTH 0
#include "engine/YencKernelBody.h"
#undef YK_NAME
#undef YK_WIDTH

#ifdef ZENDRIK_YENC_X86

namespace {

// Stores all 16 bytes less 42, wrapping modulo 256 (107 gives 65, 10 gives 224), special bytes
// included, so dst needs room for 16. Bit i of the result marks src[i] as '=', CR or LF: a lone
// '=' at src[3] returns 8.
inline unsigned plainMaskSse2(const unsigned char *src, unsigned char *dst) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('=')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))),
      _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
  _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_sub_epi8(v, _mm_set1_epi8(42)));
  return unsigned(_mm_movemask_epi8(hit));
}

#define YK_NAME kernelSse2
#define YK_WIDTH 16
#define YK_PLAIN_MASK plainMaskSse2
#include "engine/YencKernelBody.h"
#undef YK_NAME
#undef YK_WIDTH
#undef YK_PLAIN_MASK

#pragma GCC push_options
#pragma GCC target("avx2")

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
#include "engine/YencKernelBody.h"
#undef YK_NAME
#undef YK_WIDTH
#undef YK_PLAIN_MASK

#pragma GCC pop_options

struct TKernelChoice {
  TYencKernel run;
  const char *name;
};

TKernelChoice chooseKernel() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2"))
    return {kernelAvx2, "avx2"};
  return {kernelSse2, "sse2"};
}

const TKernelChoice &kernel() {
  // A local static is initialised once, even when threads race to the first call.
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

std::vector<TYencKernelEntry> YencAvailableKernels() {
  std::vector<TYencKernelEntry> kernels;
  __builtin_cpu_init();
  // Listed only when supported, since running it elsewhere would raise an illegal instruction.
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
