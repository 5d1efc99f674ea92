// YCbCr to RGB eight pixels at a time. Every step is the scalar one, lane by
// lane: pmulhw is the upper half of the signed 32-bit product (M(K, x)),
// paddw / psubw wrap at 16 bits, psraw is the arithmetic shift, and packuswb
// turns a signed 16-bit value into 0 when negative and 255 when above 255,
// which is exactly how a shifted R', G' or B' becomes a byte. Chrominance
// that serves two neighbouring pixels is doubled by interleaving a register
// with itself; by four, twice so; by three, the lanes are gathered with
// pshufd and then spread half by half with pshuflw / pshufhw. Where the
// processor has AVX2 (and the tests have not switched it off), the AVX2
// converters do the same sixteen pixels at a time.
#if defined(__SSE2__)
#include "scan/color_convert_sse2.h"

#include <emmintrin.h>

#include <array>

#include "scan/scan_run.h"
#include "scan/converter_grid.h"

namespace taviren::scan {
namespace {

struct Terms {
  __m128i red, green, blue;  // M(22970, Cr); M(5638, Cb) + M(11700, Cr); M(29032, Cb)
};

inline __m128i load8(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline Terms chroma_terms(const int16_t* cb_row, const int16_t* cr_row) {
  const __m128i cb = load8(cb_row), cr = load8(cr_row);
  return {_mm_mulhi_epi16(cr, _mm_set1_epi16(22970)),
          _mm_add_epi16(_mm_mulhi_epi16(cb, _mm_set1_epi16(5638)), _mm_mulhi_epi16(cr, _mm_set1_epi16(11700))),
          _mm_mulhi_epi16(cb, _mm_set1_epi16(29032))};
}

// L = ((Y + 2048) >> 2) + 2.
inline __m128i luma_terms(const int16_t* y_row) {
  const __m128i y = load8(y_row);
  return _mm_add_epi16(_mm_srai_epi16(_mm_add_epi16(y, _mm_set1_epi16(2048)), 2), _mm_set1_epi16(2));
}

inline __m128i to_bytes(__m128i low, __m128i high) {
  return _mm_packus_epi16(_mm_srai_epi16(low, 2), _mm_srai_epi16(high, 2));
}

inline uint8_t* row_at(ScanRun& run, int plane, int i, int32_t x0) {
  return run.strip.row_pointers[static_cast<size_t>(plane)][static_cast<size_t>(i)] + x0;
}

inline const int16_t* block_of(ScanRun& run, int c, int b) {
  return run.entropy.mcu.blocks[static_cast<size_t>(c)][static_cast<size_t>(b)].data();
}

inline Terms doubled_low(const Terms& t) {
  return {_mm_unpacklo_epi16(t.red, t.red), _mm_unpacklo_epi16(t.green, t.green),
          _mm_unpacklo_epi16(t.blue, t.blue)};
}
inline Terms doubled_high(const Terms& t) {
  return {_mm_unpackhi_epi16(t.red, t.red), _mm_unpackhi_epi16(t.green, t.green),
          _mm_unpackhi_epi16(t.blue, t.blue)};
}

// 16 pixels of row i: luminance from two block rows, each chrominance sample
// of t for two neighbouring pixels.
inline void store_double_width_row(ScanRun& run, int i, int32_t x0, const int16_t* left, const int16_t* right, const Terms& t) {
  const __m128i l0 = luma_terms(left), l1 = luma_terms(right);
  const Terms lo = doubled_low(t), hi = doubled_high(t);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, 0, i, x0)),
                   to_bytes(_mm_add_epi16(l0, lo.red), _mm_add_epi16(l1, hi.red)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, 1, i, x0)),
                   to_bytes(_mm_sub_epi16(l0, lo.green), _mm_sub_epi16(l1, hi.green)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, 2, i, x0)),
                   to_bytes(_mm_add_epi16(l0, lo.blue), _mm_add_epi16(l1, hi.blue)));
}

// The eight terms of a chrominance row, each repeated H times: the 8H lanes
// of an output row, eight to a register.
template <int H>
struct Repeated {
  __m128i lanes[H];
};

template <int H>
Repeated<H> repeated(__m128i t);

template <>
Repeated<1> repeated<1>(__m128i t) {
  return {{t}};
}

template <>
Repeated<2> repeated<2>(__m128i t) {
  return {{_mm_unpacklo_epi16(t, t), _mm_unpackhi_epi16(t, t)}};
}

// 0 0 0 1 1 1 2 2 | 2 3 3 3 4 4 4 5 | 5 5 6 6 6 7 7 7. pshufd moves pairs
// of terms, so each register first gets, in each half, four terms among
// which are the ones that half repeats; pshuflw / pshufhw then pick the
// lanes of each half from its own four.
template <>
Repeated<3> repeated<3>(__m128i t) {
  const __m128i first = _mm_shuffle_epi32(t, _MM_SHUFFLE(1, 0, 1, 0));   // 0 1 2 3 0 1 2 3
  const __m128i second = _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 2, 1, 1));  // 2 3 2 3 4 5 4 5
  const __m128i third = _mm_shuffle_epi32(t, _MM_SHUFFLE(3, 3, 3, 2));   // 4 5 6 7 6 7 6 7
  return {{_mm_shufflehi_epi16(_mm_shufflelo_epi16(first, _MM_SHUFFLE(1, 0, 0, 0)), _MM_SHUFFLE(2, 2, 1, 1)),
           _mm_shufflehi_epi16(_mm_shufflelo_epi16(second, _MM_SHUFFLE(1, 1, 1, 0)), _MM_SHUFFLE(1, 0, 0, 0)),
           _mm_shufflehi_epi16(_mm_shufflelo_epi16(third, _MM_SHUFFLE(2, 2, 1, 1)), _MM_SHUFFLE(1, 1, 1, 0))}};
}

template <>
Repeated<4> repeated<4>(__m128i t) {
  const __m128i low = _mm_unpacklo_epi16(t, t), high = _mm_unpackhi_epi16(t, t);
  return {{_mm_unpacklo_epi16(low, low), _mm_unpackhi_epi16(low, low), _mm_unpacklo_epi16(high, high),
           _mm_unpackhi_epi16(high, high)}};
}

// The 8H bytes of one output row of one plane from its H registers of
// R', G' or B': sixteen bytes per pair of registers, the odd one alone in
// the low half of its pack.
template <int H>
void store_row(uint8_t* out, const __m128i (&values)[H]) {
  for (int j = 0; j + 1 < H; j += 2)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * j), to_bytes(values[j], values[j + 1]));
  if constexpr (H % 2 == 1)
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 8 * (H - 1)), to_bytes(values[H - 1], values[H - 1]));
}

// Any luminance sampling H x V over chrominance 1 x 1: the terms of each
// chrominance row once, repeated across, serve its V output rows; output
// row i takes luminance block row i / 8 of the H block columns.
template <int H, int V>
void convert_mcu_luma_sampled_sse2(ScanRun& run, int32_t x0) {
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  for (int r = 0; r < 8; ++r) {
    const Terms t = chroma_terms(cb + 8 * r, cr + 8 * r);
    const Repeated<H> red = repeated<H>(t.red), green = repeated<H>(t.green), blue = repeated<H>(t.blue);
    for (int i = V * r; i < V * r + V; ++i) {
      __m128i luma[H];
      for (int j = 0; j < H; ++j) luma[j] = luma_terms(block_of(run, 0, 4 * j + i / 8) + (i % 8) * 8);
      __m128i values[H];
      for (int j = 0; j < H; ++j) values[j] = _mm_add_epi16(luma[j], red.lanes[j]);
      store_row<H>(row_at(run, 0, i, x0), values);
      for (int j = 0; j < H; ++j) values[j] = _mm_sub_epi16(luma[j], green.lanes[j]);
      store_row<H>(row_at(run, 1, i, x0), values);
      for (int j = 0; j < H; ++j) values[j] = _mm_add_epi16(luma[j], blue.lanes[j]);
      store_row<H>(row_at(run, 2, i, x0), values);
    }
  }
}

}  // namespace

McuConverter converter_for_luma_sse2(int h, int v) {
  return converter_from_grid(h, v, []<int H, int V>() -> McuConverter { return convert_mcu_luma_sampled_sse2<H, V>; });
}

void convert_mcu_h1v1_sse2(ScanRun& run, int32_t x0) {
  const int16_t* y = block_of(run, 0, 0);
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  // One row of 8 pixels per register; the packed high half is not stored.
  for (int i = 0; i < 8; ++i) {
    const __m128i l = luma_terms(y + 8 * i);
    const Terms t = chroma_terms(cb + 8 * i, cr + 8 * i);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, 0, i, x0)), to_bytes(_mm_add_epi16(l, t.red), l));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, 1, i, x0)), to_bytes(_mm_sub_epi16(l, t.green), l));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, 2, i, x0)), to_bytes(_mm_add_epi16(l, t.blue), l));
  }
}

void convert_mcu_h2v1_sse2(ScanRun& run, int32_t x0) {
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  for (int i = 0; i < 8; ++i)
    store_double_width_row(run, i, x0, block_of(run, 0, 0) + 8 * i, block_of(run, 0, 4) + 8 * i,
                           chroma_terms(cb + 8 * i, cr + 8 * i));
}

void convert_mcu_h2v2_sse2(ScanRun& run, int32_t x0) {
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  // Chrominance row r serves output rows 2r and 2r + 1; rows 0..7 take
  // luminance blocks 0 and 4, rows 8..15 blocks 1 and 5.
  for (int r = 0; r < 8; ++r) {
    const Terms t = chroma_terms(cb + 8 * r, cr + 8 * r);
    for (int i = 2 * r; i < 2 * r + 2; ++i)
      store_double_width_row(run, i, x0, block_of(run, 0, i / 8) + (i % 8) * 8, block_of(run, 0, 4 + i / 8) + (i % 8) * 8, t);
  }
}

}  // namespace taviren::scan
#endif
