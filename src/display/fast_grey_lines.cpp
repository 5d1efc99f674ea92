// The vector reduction of a group of grey lines (fast_grey_lines.h): the
// 2x2 means of the half size, and the SSE2 build of the kernel
// (grey_group_kernel.h).
#include "display/fast_grey_lines.h"

#if defined(__SSE2__)
#include "display/grey_group_kernel.h"
#endif

namespace taviren::display {

#if defined(__SSE2__)

void grey_means(const uint8_t* upper, const uint8_t* lower, int32_t cols, uint8_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  int32_t x = 0;
  // Column sums of the two rows, then the sums of neighbouring columns (at
  // most 1020), a quarter of each.
  for (; x + 8 <= cols; x += 8) {
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + 2 * x));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + 2 * x));
    const __m128i lo = _mm_madd_epi16(_mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero)), ones);
    const __m128i hi = _mm_madd_epi16(_mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero)), ones);
    const __m128i means = _mm_packs_epi32(_mm_srli_epi32(lo, 2), _mm_srli_epi32(hi, 2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(means, means));
  }
  for (; x < cols; ++x)
    out[x] = static_cast<uint8_t>((upper[2 * x] + upper[2 * x + 1] + lower[2 * x] + lower[2 * x + 1]) >> 2);
}

void reduce_grey_line_group_sse2(const GreyLineGroup& group) { reduce_grey_group<GreyLanes8>(group); }

#else

// No vector unit: no table holds a reduction, so the plain path runs and
// this is never called.
void grey_means(const uint8_t*, const uint8_t*, int32_t, uint8_t*) {}

#endif

}  // namespace taviren::display
