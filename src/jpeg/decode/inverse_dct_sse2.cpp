// The 16-bit inverse DCT eight lanes at a time. It gives the same bits as the
// scalar transform because every operation is the same one: pmulhw is the
// upper half of the signed 32-bit product, floor(K * x / 65536), for each
// lane (all constants are below 32768, so they fit a signed lane), and paddw /
// psubw wrap at 16 bits like fixed16::add / sub. The scalar code's skipping
// of x5 and x7 products that are 0 does not change any sum, so the full
// formula is used here.
//
// Layout: register k holds value k of eight 1-D transforms, lane j the j-th
// transform. The block is loaded row by row (register r = row r), so a
// transpose makes register k hold column k, lane r row r: one pass then
// transforms all eight rows. A second transpose brings the rows back into
// registers for the column pass, whose outputs are the rows of the result.
#if defined(__SSE2__)
#include "jpeg/decode/inverse_dct_sse2.h"

#include <emmintrin.h>

namespace taviren::decode {
namespace {

struct Lanes {
  __m128i x[8];
};

inline __m128i m(__m128i k, __m128i x) { return _mm_mulhi_epi16(k, x); }
inline __m128i add(__m128i a, __m128i b) { return _mm_add_epi16(a, b); }
inline __m128i sub(__m128i a, __m128i b) { return _mm_sub_epi16(a, b); }

[[gnu::always_inline]] inline void idct_lanes(Lanes& v) {
  const __m128i c1 = _mm_set1_epi16(32138), c2 = _mm_set1_epi16(30274), c3 = _mm_set1_epi16(27246),
                c4 = _mm_set1_epi16(23170), c5 = _mm_set1_epi16(18205), c6 = _mm_set1_epi16(12540),
                c7 = _mm_set1_epi16(6393);
  const __m128i x0 = v.x[0], x1 = v.x[1], x2 = v.x[2], x3 = v.x[3];
  const __m128i x4 = v.x[4], x5 = v.x[5], x6 = v.x[6], x7 = v.x[7];

  const __m128i p = m(c4, x0), q = m(c4, x4);
  const __m128i e0 = add(p, q), e1 = sub(p, q);
  const __m128i gs = add(m(c2, x2), m(c6, x6));
  const __m128i f = sub(m(c6, x2), m(c2, x6));
  const __m128i a0 = add(e0, gs), a3 = sub(e0, gs), a1 = add(e1, f), a2 = sub(e1, f);

  const __m128i b0 = add(add(m(c1, x1), m(c3, x3)), add(m(c5, x5), m(c7, x7)));
  const __m128i b1 = sub(sub(m(c3, x1), m(c7, x3)), add(m(c1, x5), m(c5, x7)));
  const __m128i b2 = add(sub(m(c5, x1), m(c1, x3)), add(m(c7, x5), m(c3, x7)));
  const __m128i b3 = add(sub(m(c7, x1), m(c5, x3)), sub(m(c3, x5), m(c1, x7)));

  v.x[0] = add(a0, b0);
  v.x[7] = sub(a0, b0);
  v.x[1] = add(a1, b1);
  v.x[6] = sub(a1, b1);
  v.x[2] = add(a2, b2);
  v.x[5] = sub(a2, b2);
  v.x[3] = add(a3, b3);
  v.x[4] = sub(a3, b3);
}

// 8x8 transpose of 16-bit lanes in three rounds of interleaving. In line,
// so that the lanes stay in registers from the load to the store.
[[gnu::always_inline]] inline void transpose(Lanes& v) {
  const __m128i a0 = _mm_unpacklo_epi16(v.x[0], v.x[1]), a1 = _mm_unpackhi_epi16(v.x[0], v.x[1]);
  const __m128i a2 = _mm_unpacklo_epi16(v.x[2], v.x[3]), a3 = _mm_unpackhi_epi16(v.x[2], v.x[3]);
  const __m128i a4 = _mm_unpacklo_epi16(v.x[4], v.x[5]), a5 = _mm_unpackhi_epi16(v.x[4], v.x[5]);
  const __m128i a6 = _mm_unpacklo_epi16(v.x[6], v.x[7]), a7 = _mm_unpackhi_epi16(v.x[6], v.x[7]);
  const __m128i b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  const __m128i b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  const __m128i b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  const __m128i b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  v.x[0] = _mm_unpacklo_epi64(b0, b4);
  v.x[1] = _mm_unpackhi_epi64(b0, b4);
  v.x[2] = _mm_unpacklo_epi64(b1, b5);
  v.x[3] = _mm_unpackhi_epi64(b1, b5);
  v.x[4] = _mm_unpacklo_epi64(b2, b6);
  v.x[5] = _mm_unpackhi_epi64(b2, b6);
  v.x[6] = _mm_unpacklo_epi64(b3, b7);
  v.x[7] = _mm_unpackhi_epi64(b3, b7);
}

}  // namespace

void inverse_dct_sse2(int16_t* block) {
  const auto row = [block](int r) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 8 * r)); };
  Lanes v = {{row(0), row(1), row(2), row(3), row(4), row(5), row(6), row(7)}};
  transpose(v);   // register k: column k of every row
  idct_lanes(v);  // rows first
  transpose(v);   // register r: row r again
  idct_lanes(v);  // then the columns
  auto* out = reinterpret_cast<__m128i*>(block);
  _mm_storeu_si128(out + 0, v.x[0]);
  _mm_storeu_si128(out + 1, v.x[1]);
  _mm_storeu_si128(out + 2, v.x[2]);
  _mm_storeu_si128(out + 3, v.x[3]);
  _mm_storeu_si128(out + 4, v.x[4]);
  _mm_storeu_si128(out + 5, v.x[5]);
  _mm_storeu_si128(out + 6, v.x[6]);
  _mm_storeu_si128(out + 7, v.x[7]);
}

}  // namespace taviren::decode
#endif
