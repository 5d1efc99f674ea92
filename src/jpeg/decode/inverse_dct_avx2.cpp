// The 16-bit inverse DCT of two blocks at once (idct_lanes_kernel.h on AVX2
// registers). Each 256-bit register holds the same value of eight 1-D
// transforms of the first block in its low half and of the second block in
// its high half; every instruction is the SSE2 one on both halves, and the
// unpacks of the transpose work within each half, so the two blocks never
// mix and each gets the bits of the one-block transform.
#if defined(__x86_64__)

#include "jpeg/decode/inverse_dct_avx2.h"

#include <immintrin.h>

#include "common/avx2_target.h"

TAVIREN_AVX2_BEGIN

#include "jpeg/decode/idct_lanes_kernel.h"

namespace taviren::decode {
namespace {

struct Avx2Ops {
  using Reg = __m256i;
  static Reg set1(int16_t k) { return _mm256_set1_epi16(k); }
  static Reg mulhi(Reg k, Reg x) { return _mm256_mulhi_epi16(k, x); }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg unpacklo16(Reg a, Reg b) { return _mm256_unpacklo_epi16(a, b); }
  static Reg unpackhi16(Reg a, Reg b) { return _mm256_unpackhi_epi16(a, b); }
  static Reg unpacklo32(Reg a, Reg b) { return _mm256_unpacklo_epi32(a, b); }
  static Reg unpackhi32(Reg a, Reg b) { return _mm256_unpackhi_epi32(a, b); }
  static Reg unpacklo64(Reg a, Reg b) { return _mm256_unpacklo_epi64(a, b); }
  static Reg unpackhi64(Reg a, Reg b) { return _mm256_unpackhi_epi64(a, b); }
};

}  // namespace

void inverse_dct_avx2_pair(int16_t* first, int16_t* second) {
  auto* a = reinterpret_cast<__m128i*>(first);
  auto* b = reinterpret_cast<__m128i*>(second);
  IdctLanes<Avx2Ops> v;
  // Row r of the first block in the low half, of the second in the high half.
  for (int r = 0; r < 8; ++r)
    v.x[r] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(a + r)), _mm_loadu_si128(b + r), 1);
  transform_lanes(v);
  for (int r = 0; r < 8; ++r) {
    _mm_storeu_si128(a + r, _mm256_castsi256_si128(v.x[r]));
    _mm_storeu_si128(b + r, _mm256_extracti128_si256(v.x[r], 1));
  }
}

}  // namespace taviren::decode

TAVIREN_AVX2_END

#endif
