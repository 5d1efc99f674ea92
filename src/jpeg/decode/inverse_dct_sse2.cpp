// The 16-bit inverse DCT eight lanes at a time (idct_lanes_kernel.h on SSE2
// registers): register k holds value k of eight 1-D transforms, lane j the
// j-th transform.
#if defined(__SSE2__)
#include "jpeg/decode/inverse_dct_sse2.h"

#include <emmintrin.h>

#include "jpeg/decode/idct_lanes_kernel.h"

namespace taviren::decode {
namespace {

struct Sse2Ops {
  using Reg = __m128i;
  static Reg set1(int16_t k) { return _mm_set1_epi16(k); }
  static Reg mulhi(Reg k, Reg x) { return _mm_mulhi_epi16(k, x); }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg unpacklo16(Reg a, Reg b) { return _mm_unpacklo_epi16(a, b); }
  static Reg unpackhi16(Reg a, Reg b) { return _mm_unpackhi_epi16(a, b); }
  static Reg unpacklo32(Reg a, Reg b) { return _mm_unpacklo_epi32(a, b); }
  static Reg unpackhi32(Reg a, Reg b) { return _mm_unpackhi_epi32(a, b); }
  static Reg unpacklo64(Reg a, Reg b) { return _mm_unpacklo_epi64(a, b); }
  static Reg unpackhi64(Reg a, Reg b) { return _mm_unpackhi_epi64(a, b); }
};

}  // namespace

void inverse_dct_sse2(int16_t* block) {
  auto* rows = reinterpret_cast<__m128i*>(block);
  IdctLanes<Sse2Ops> v;
  for (int r = 0; r < 8; ++r) v.x[r] = _mm_loadu_si128(rows + r);
  transform_lanes(v);
  for (int r = 0; r < 8; ++r) _mm_storeu_si128(rows + r, v.x[r]);
}

void inverse_dct_sse2_pair(int16_t* first, int16_t* second) {
  inverse_dct_sse2(first);
  inverse_dct_sse2(second);
}

}  // namespace taviren::decode
#endif
