// The 16-bit inverse DCT of two blocks at once. Each 256-bit register holds
// the same value of eight 1-D transforms of the first block in its low half
// and of the second block in its high half; every instruction is the SSE2
// one of inverse_dct_sse2.cpp on both halves (vpmulhw: the upper half of
// each signed 32-bit product; vpaddw / vpsubw: wrapping 16-bit sums), and
// the unpacks of the transpose work within each half, so the two blocks
// never mix and each gets the bits of the one-block transform.
//
// Only this file's functions use AVX2 instructions, through the target
// attribute; the callers run them only where the processor has AVX2.
#if defined(__x86_64__)
#include "jpeg/decode/inverse_dct_avx2.h"

#include <immintrin.h>

#define TAVIREN_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace taviren::decode {
namespace {

struct Lanes {
  __m256i x[8];
};

TAVIREN_AVX2 __m256i m(__m256i k, __m256i x) { return _mm256_mulhi_epi16(k, x); }
TAVIREN_AVX2 __m256i add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
TAVIREN_AVX2 __m256i sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }

TAVIREN_AVX2 void idct_lanes(Lanes& v) {
  const __m256i c1 = _mm256_set1_epi16(32138), c2 = _mm256_set1_epi16(30274), c3 = _mm256_set1_epi16(27246),
                c4 = _mm256_set1_epi16(23170), c5 = _mm256_set1_epi16(18205), c6 = _mm256_set1_epi16(12540),
                c7 = _mm256_set1_epi16(6393);
  const __m256i x0 = v.x[0], x1 = v.x[1], x2 = v.x[2], x3 = v.x[3];
  const __m256i x4 = v.x[4], x5 = v.x[5], x6 = v.x[6], x7 = v.x[7];

  const __m256i p = m(c4, x0), q = m(c4, x4);
  const __m256i e0 = add(p, q), e1 = sub(p, q);
  const __m256i gs = add(m(c2, x2), m(c6, x6));
  const __m256i f = sub(m(c6, x2), m(c2, x6));
  const __m256i a0 = add(e0, gs), a3 = sub(e0, gs), a1 = add(e1, f), a2 = sub(e1, f);

  const __m256i b0 = add(add(m(c1, x1), m(c3, x3)), add(m(c5, x5), m(c7, x7)));
  const __m256i b1 = sub(sub(m(c3, x1), m(c7, x3)), add(m(c1, x5), m(c5, x7)));
  const __m256i b2 = add(sub(m(c5, x1), m(c1, x3)), add(m(c7, x5), m(c3, x7)));
  const __m256i b3 = add(sub(m(c7, x1), m(c5, x3)), sub(m(c3, x5), m(c1, x7)));

  v.x[0] = add(a0, b0);
  v.x[7] = sub(a0, b0);
  v.x[1] = add(a1, b1);
  v.x[6] = sub(a1, b1);
  v.x[2] = add(a2, b2);
  v.x[5] = sub(a2, b2);
  v.x[3] = add(a3, b3);
  v.x[4] = sub(a3, b3);
}

// The 8x8 transpose of each half, in three rounds of interleaving.
TAVIREN_AVX2 void transpose(Lanes& v) {
  const __m256i a0 = _mm256_unpacklo_epi16(v.x[0], v.x[1]), a1 = _mm256_unpackhi_epi16(v.x[0], v.x[1]);
  const __m256i a2 = _mm256_unpacklo_epi16(v.x[2], v.x[3]), a3 = _mm256_unpackhi_epi16(v.x[2], v.x[3]);
  const __m256i a4 = _mm256_unpacklo_epi16(v.x[4], v.x[5]), a5 = _mm256_unpackhi_epi16(v.x[4], v.x[5]);
  const __m256i a6 = _mm256_unpacklo_epi16(v.x[6], v.x[7]), a7 = _mm256_unpackhi_epi16(v.x[6], v.x[7]);
  const __m256i b0 = _mm256_unpacklo_epi32(a0, a2), b1 = _mm256_unpackhi_epi32(a0, a2);
  const __m256i b2 = _mm256_unpacklo_epi32(a1, a3), b3 = _mm256_unpackhi_epi32(a1, a3);
  const __m256i b4 = _mm256_unpacklo_epi32(a4, a6), b5 = _mm256_unpackhi_epi32(a4, a6);
  const __m256i b6 = _mm256_unpacklo_epi32(a5, a7), b7 = _mm256_unpackhi_epi32(a5, a7);
  v.x[0] = _mm256_unpacklo_epi64(b0, b4);
  v.x[1] = _mm256_unpackhi_epi64(b0, b4);
  v.x[2] = _mm256_unpacklo_epi64(b1, b5);
  v.x[3] = _mm256_unpackhi_epi64(b1, b5);
  v.x[4] = _mm256_unpacklo_epi64(b2, b6);
  v.x[5] = _mm256_unpackhi_epi64(b2, b6);
  v.x[6] = _mm256_unpacklo_epi64(b3, b7);
  v.x[7] = _mm256_unpackhi_epi64(b3, b7);
}

// Row r of the first block in the low half, of the second in the high half.
TAVIREN_AVX2 __m256i rows(const int16_t* first, const int16_t* second, int r) {
  const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + 8 * r));
  const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(second + 8 * r));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

TAVIREN_AVX2 void store_rows(int16_t* first, int16_t* second, int r, __m256i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(first + 8 * r), _mm256_castsi256_si128(v));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(second + 8 * r), _mm256_extracti128_si256(v, 1));
}

}  // namespace

__attribute__((target("avx2"))) void inverse_dct_avx2_pair(int16_t* first, int16_t* second) {
  Lanes v = {{rows(first, second, 0), rows(first, second, 1), rows(first, second, 2), rows(first, second, 3),
              rows(first, second, 4), rows(first, second, 5), rows(first, second, 6), rows(first, second, 7)}};
  transpose(v);   // register k: column k of every row of both blocks
  idct_lanes(v);  // rows first
  transpose(v);   // register r: row r again
  idct_lanes(v);  // then the columns
  store_rows(first, second, 0, v.x[0]);
  store_rows(first, second, 1, v.x[1]);
  store_rows(first, second, 2, v.x[2]);
  store_rows(first, second, 3, v.x[3]);
  store_rows(first, second, 4, v.x[4]);
  store_rows(first, second, 5, v.x[5]);
  store_rows(first, second, 6, v.x[6]);
  store_rows(first, second, 7, v.x[7]);
}

}  // namespace taviren::decode

#undef TAVIREN_AVX2
#endif
