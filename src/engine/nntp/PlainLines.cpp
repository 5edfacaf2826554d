#include "engine/nntp/PlainLines.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char *PlainLinesEnd(const char *Begin, const char *End) {
  if (Begin >= End || *Begin == '.' || *Begin == '\n')
    return Begin;
  const char *plainEnd = Begin; // behind the last plain line found
  const char *q = Begin + 1;    // every LF before q was checked
#if defined(__SSE2__)
  // Sixteen bytes a step: the LFs, whether the byte before each is a CR and
  // whether the byte behind it (the next line's first) is a dot.
  const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r'), dots = _mm_set1_epi8('.');
  while (End - q >= 17) {
    const auto load = [](const char *at) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    };
    const unsigned lf = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(q), lfs)));
    if (lf != 0) {
      const unsigned bare = lf & ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(q - 1), crs)));
      const unsigned dot = lf & unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(load(q + 1), dots)));
      if ((bare | dot) != 0) {
        const int firstBare = bare ? __builtin_ctz(bare) : 32;
        const int firstDot = dot ? __builtin_ctz(dot) : 32;
        if (firstBare <= firstDot) {
          // The line of the bare LF is not plain: the run ends before it.
          const unsigned before = lf & ((1u << firstBare) - 1);
          return before ? q + (31 - __builtin_clz(before)) + 1 : plainEnd;
        }
        return q + firstDot + 1; // the next line begins with a dot
      }
      plainEnd = q + (31 - __builtin_clz(lf)) + 1;
    }
    q += 16;
  }
#endif
  for (; q < End; ++q) {
    if (*q != '\n')
      continue;
    if (q[-1] != '\r')
      return plainEnd;
    plainEnd = q + 1;
    if (plainEnd < End && *plainEnd == '.')
      return plainEnd;
  }
  return plainEnd;
}
