// The fast grey reduction's kernel (grey_group_kernel.h) with sixteen lines
// a register, for processors with AVX2; only the AVX2 kernel table holds it.
#if defined(__x86_64__)

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include <emmintrin.h>
#include <immintrin.h>

#include "common/avx2_target.h"
#include "common/fixed16.h"
#include "display/display_model.h"
#include "display/fast_grey_lines.h"

TAVIREN_AVX2_BEGIN

#include "display/grey_group_kernel.h"

namespace taviren::display {
namespace {

// Sixteen lanes of 16 bits.
struct GreyLanes16 {
  using Reg = __m256i;
  static constexpr int kLanes = 16;
  static Reg zero() { return _mm256_setzero_si256(); }
  static Reg set1(int v) { return _mm256_set1_epi16(static_cast<int16_t>(v)); }
  static Reg load(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
  static Reg load_bytes(const uint8_t* p) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  static void store(int16_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
  static void store_bytes(uint8_t* p, Reg v) {
    const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), bytes);
  }
  static Reg add(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg max(Reg a, Reg b) { return _mm256_max_epi16(a, b); }
  static Reg min(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg greater(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }
  static Reg mulhi_unsigned(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  template <int N> static Reg shift_right_arithmetic(Reg a) { return _mm256_srai_epi16(a, N); }
  template <int N> static Reg shift_right(Reg a) { return _mm256_srli_epi16(a, N); }
  template <int N> static Reg shift_left(Reg a) { return _mm256_slli_epi16(a, N); }
  // Lane j takes lane j - 1 across the two halves: the halves' bytes 14
  // and 15 come from [0, low half], the rest from the register itself.
  static Reg to_next_lane(Reg a) { return _mm256_alignr_epi8(a, _mm256_permute2x128_si256(a, a, 0x08), 14); }
  static Reg in_lane_0(int16_t v) { return _mm256_zextsi128_si256(_mm_cvtsi32_si128(static_cast<uint16_t>(v))); }
};

}  // namespace

void reduce_grey_line_group_avx2(const GreyLineGroup& group) { reduce_grey_group<GreyLanes16>(group); }

}  // namespace taviren::display

TAVIREN_AVX2_END

#endif
