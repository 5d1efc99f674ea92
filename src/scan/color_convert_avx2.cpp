// YCbCr to RGB sixteen pixels at a time: the steps of color_convert_sse2.cpp
// on 256-bit registers. vpmulhw, vpaddw / vpsubw, vpsraw and vpackuswb work
// on each 16-bit lane (each 128-bit half, for the pack) as their SSE2 forms
// do, so every pixel gets the scalar bytes; only the placing of the pixels in
// the halves differs.
//
// Layouts. Double width: a register holds one output row of 16 pixels, the
// left luminance block's row in the low half, the right one's in the high
// half; chrominance samples 0..3, each doubled, serve the low half and 4..7
// the high half. One to one: a register holds two block rows, which lie one
// after the other in the block. The pack of two such registers interleaves
// their halves, which the stores then take apart. Any sampling: a register
// holds eight pixels of each of two neighbouring rows, the upper row in the
// low half, so that each half takes its chrominance terms from its own row
// and vpshufb repeats them within the half; the pack of the registers of two
// neighbouring block columns is then sixteen pixels of each row as they lie.
#if defined(__x86_64__)
#include "scan/color_convert_avx2.h"

#include <immintrin.h>

#include <array>

#include "common/avx2_target.h"
#include "scan/scan_run.h"
#include "scan/converter_grid.h"

TAVIREN_AVX2_BEGIN

namespace taviren::scan {
namespace {

struct Terms {
  __m256i red, green, blue;  // M(22970, Cr); M(5638, Cb) + M(11700, Cr); M(29032, Cb)
};

inline Terms chroma_terms(__m256i cb, __m256i cr) {
  return {_mm256_mulhi_epi16(cr, _mm256_set1_epi16(22970)),
          _mm256_add_epi16(_mm256_mulhi_epi16(cb, _mm256_set1_epi16(5638)),
                           _mm256_mulhi_epi16(cr, _mm256_set1_epi16(11700))),
          _mm256_mulhi_epi16(cb, _mm256_set1_epi16(29032))};
}

// L = ((Y + 2048) >> 2) + 2.
inline __m256i luma_terms(__m256i y) {
  return _mm256_add_epi16(_mm256_srai_epi16(_mm256_add_epi16(y, _mm256_set1_epi16(2048)), 2),
                          _mm256_set1_epi16(2));
}

// Shifted to bytes and saturated; the halves of the result are (low half
// of a, low half of b), (high half of a, high half of b).
inline __m256i to_bytes(__m256i a, __m256i b) {
  return _mm256_packus_epi16(_mm256_srai_epi16(a, 2), _mm256_srai_epi16(b, 2));
}

inline __m256i load16(const int16_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Two rows of eight, the first in the low half.
inline __m256i load_halves(const int16_t* low, const int16_t* high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// Chrominance samples 0..7, each twice: 0 0 1 1 2 2 3 3 | 4 4 5 5 6 6 7 7.
inline __m256i doubled(const int16_t* p) {
  const __m256i c = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  const __m256i spread = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 1, 0, 0));
  return _mm256_unpacklo_epi16(spread, spread);
}

inline uint8_t* row_at(ScanRun& run, int plane, int i, int32_t x0) {
  return run.strip.row_pointers[static_cast<size_t>(plane)][static_cast<size_t>(i)] + x0;
}

inline const int16_t* block_of(ScanRun& run, int c, int b) {
  return run.entropy.mcu.blocks[static_cast<size_t>(c)][static_cast<size_t>(b)].data();
}

// Output rows i and i + 1 of 16 pixels each, from their luminance (l0, l1:
// one row per register) and chrominance terms.
inline void store_double_width_rows(ScanRun& run, int i, int32_t x0, __m256i l0, __m256i l1, const Terms& t0,
                                          const Terms& t1) {
  const auto store = [&](int plane, __m256i a, __m256i b) {
    // Halves (a 0..7, b 0..7), (a 8..15, b 8..15) put in order as a, b.
    const __m256i bytes = _mm256_permute4x64_epi64(to_bytes(a, b), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, plane, i, x0)), _mm256_castsi256_si128(bytes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, plane, i + 1, x0)), _mm256_extracti128_si256(bytes, 1));
  };
  store(0, _mm256_add_epi16(l0, t0.red), _mm256_add_epi16(l1, t1.red));
  store(1, _mm256_sub_epi16(l0, t0.green), _mm256_sub_epi16(l1, t1.green));
  store(2, _mm256_add_epi16(l0, t0.blue), _mm256_add_epi16(l1, t1.blue));
}

// vpshufb controls that repeat each term of a half H times: for block
// column j, lane n of each half takes term (8j + n) / H of its row.
template <int H>
struct RepeatControls {
  alignas(32) int8_t bytes[H][32];
  constexpr RepeatControls() : bytes{} {
    for (int j = 0; j < H; ++j)
      for (int k = 0; k < 32; ++k) bytes[j][k] = static_cast<int8_t>(2 * ((8 * j + (k % 16) / 2) / H) + k % 2);
  }
};

template <int H>
constexpr RepeatControls<H> kRepeat{};

template <int H>
inline __m256i repeated(__m256i t, int j) {
  if constexpr (H == 1) return t;
  else return _mm256_shuffle_epi8(t, _mm256_load_si256(reinterpret_cast<const __m256i*>(kRepeat<H>.bytes[j])));
}

// Any luminance sampling H x V over chrominance 1 x 1, output rows in
// pairs: pair p of a step holds rows i + 2p and i + 2p + 1, whose terms come
// from chrominance rows (i + 2p) / V and (i + 2p + 1) / V. With H odd the
// last block column of two pairs packs together, so a step takes four rows.
// The rows of a step lie in one luminance block row, as 8 is a multiple of
// four.
template <int H, int V>
void convert_mcu_luma_sampled_avx2(ScanRun& run, int32_t x0) {
  constexpr int kPairs = H % 2 == 0 ? 1 : 2;
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  for (int i = 0; i < 8 * V; i += 2 * kPairs) {
    __m256i luma[kPairs][H];
    Terms terms[kPairs];
    for (int p = 0; p < kPairs; ++p) {
      const int a = i + 2 * p, b = a + 1;
      terms[p] = chroma_terms(load_halves(cb + 8 * (a / V), cb + 8 * (b / V)),
                              load_halves(cr + 8 * (a / V), cr + 8 * (b / V)));
      for (int j = 0; j < H; ++j) {
        const int16_t* y = block_of(run, 0, 4 * j + a / 8);
        luma[p][j] = luma_terms(load_halves(y + (a % 8) * 8, y + (b % 8) * 8));
      }
    }
    const auto store = [&](int plane) {
      __m256i v[kPairs][H];
      for (int p = 0; p < kPairs; ++p)
        for (int j = 0; j < H; ++j) {
          const Terms& t = terms[p];
          const __m256i l = luma[p][j];
          v[p][j] = plane == 0   ? _mm256_add_epi16(l, repeated<H>(t.red, j))
                    : plane == 1 ? _mm256_sub_epi16(l, repeated<H>(t.green, j))
                                 : _mm256_add_epi16(l, repeated<H>(t.blue, j));
        }
      for (int p = 0; p < kPairs; ++p)
        for (int j = 0; j + 1 < H; j += 2) {
          const __m256i bytes = to_bytes(v[p][j], v[p][j + 1]);
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, plane, i + 2 * p, x0) + 8 * j),
                           _mm256_castsi256_si128(bytes));
          _mm_storeu_si128(reinterpret_cast<__m128i*>(row_at(run, plane, i + 2 * p + 1, x0) + 8 * j),
                           _mm256_extracti128_si256(bytes, 1));
        }
      if constexpr (H % 2 == 1) {
        // Halves (row i, row i + 2), (row i + 1, row i + 3).
        const __m256i bytes = to_bytes(v[0][H - 1], v[1][H - 1]);
        const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
        const int32_t x = x0 + 8 * (H - 1);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i, x)), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i + 1, x)), high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i + 2, x)), _mm_unpackhi_epi64(low, low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i + 3, x)), _mm_unpackhi_epi64(high, high));
      }
    };
    for (int plane = 0; plane < 3; ++plane) store(plane);
  }
}

}  // namespace

McuConverter converter_for_luma_avx2(int h, int v) {
  return converter_from_grid(h, v, []<int H, int V>() -> McuConverter { return convert_mcu_luma_sampled_avx2<H, V>; });
}

void convert_mcu_h1v1_avx2(ScanRun& run, int32_t x0) {
  const int16_t* y = block_of(run, 0, 0);
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  // Rows i, i + 1 in one register and i + 2, i + 3 in another; their pack
  // holds rows i and i + 2 in the low half, i + 1 and i + 3 in the high one.
  for (int i = 0; i < 8; i += 4) {
    const __m256i la = luma_terms(load16(y + 8 * i)), lb = luma_terms(load16(y + 8 * i + 16));
    const Terms ta = chroma_terms(load16(cb + 8 * i), load16(cr + 8 * i));
    const Terms tb = chroma_terms(load16(cb + 8 * i + 16), load16(cr + 8 * i + 16));
    const auto store = [&](int plane, __m256i a, __m256i b) {
      const __m256i bytes = to_bytes(a, b);
      const __m128i low = _mm256_castsi256_si128(bytes), high = _mm256_extracti128_si256(bytes, 1);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i, x0)), low);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i + 1, x0)), high);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i + 2, x0)), _mm_unpackhi_epi64(low, low));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row_at(run, plane, i + 3, x0)), _mm_unpackhi_epi64(high, high));
    };
    store(0, _mm256_add_epi16(la, ta.red), _mm256_add_epi16(lb, tb.red));
    store(1, _mm256_sub_epi16(la, ta.green), _mm256_sub_epi16(lb, tb.green));
    store(2, _mm256_add_epi16(la, ta.blue), _mm256_add_epi16(lb, tb.blue));
  }
}

void convert_mcu_h2v1_avx2(ScanRun& run, int32_t x0) {
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  const int16_t* left = block_of(run, 0, 0);
  const int16_t* right = block_of(run, 0, 4);
  for (int i = 0; i < 8; i += 2) {
    const Terms t0 = chroma_terms(doubled(cb + 8 * i), doubled(cr + 8 * i));
    const Terms t1 = chroma_terms(doubled(cb + 8 * i + 8), doubled(cr + 8 * i + 8));
    store_double_width_rows(run, i, x0, luma_terms(load_halves(left + 8 * i, right + 8 * i)),
                            luma_terms(load_halves(left + 8 * i + 8, right + 8 * i + 8)), t0, t1);
  }
}

void convert_mcu_h2v2_avx2(ScanRun& run, int32_t x0) {
  const int16_t* cb = block_of(run, 1, 0);
  const int16_t* cr = block_of(run, 2, 0);
  // Chrominance row r serves output rows 2r and 2r + 1; rows 0..7 take
  // luminance blocks 0 and 4, rows 8..15 blocks 1 and 5.
  for (int r = 0; r < 8; ++r) {
    const Terms t = chroma_terms(doubled(cb + 8 * r), doubled(cr + 8 * r));
    const int i = 2 * r;
    const int16_t* left = block_of(run, 0, i / 8) + (i % 8) * 8;
    const int16_t* right = block_of(run, 0, 4 + i / 8) + (i % 8) * 8;
    store_double_width_rows(run, i, x0, luma_terms(load_halves(left, right)), luma_terms(load_halves(left + 8, right + 8)),
                            t, t);
  }
}

}  // namespace taviren::scan

TAVIREN_AVX2_END
#endif
