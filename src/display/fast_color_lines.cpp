// The vector reduction of a group of colour lines (fast_color_lines.h):
// the per-picture cell table, samples and 2x2 means into slots, and the
// SSE2 build of the kernel (color_group_kernel.h).
#include "display/fast_color_lines.h"

#include <cstring>

#include "display/pair_display.h"

#if defined(__SSE2__)
#include "display/color_group_kernel.h"
#endif

namespace taviren::display {


// The cell table is a function of pair_lookup and mixed_colors only. The
// copies kept beside it are compared once a strip (refresh_cell_table) and
// the table rebuilt when they differ, so it cannot go stale whatever calls
// come (a second picture, a test that swaps tables).
struct ShownCells {
  CellTable table;
  ColorPairLookup pairs;
  MixedColorTable mixed;
  bool built;
};

namespace {

ShownCells& shown_cells(PairDisplay& run) {
  if (run.shown_cells == nullptr) run.shown_cells = std::make_shared<ShownCells>();
  return *run.shown_cells;
}

void update_cell_table(PairDisplay& run) {
  ShownCells& c = shown_cells(run);
  if (c.built && std::memcmp(c.pairs.data(), run.pair_lookup.data(), sizeof c.pairs) == 0 &&
      std::memcmp(c.mixed.data(), run.mixed_colors.data(), sizeof c.mixed) == 0)
    return;
  c.pairs = run.pair_lookup;
  c.mixed = run.mixed_colors;
  make_cell_table(c.pairs, c.mixed, c.table);
  c.built = true;
}

}  // namespace

void make_cell_table(const ColorPairLookup& pairs, const MixedColorTable& mixed, CellTable& table) {
  for (size_t r4 = 0; r4 < 16; ++r4) {
    for (size_t g4 = 0; g4 < 16; ++g4) {
      for (size_t b4 = 0; b4 < 16; ++b4) {
        const auto code = static_cast<uint32_t>(pairs[r4 * 256 + g4 * 16 + b4]) & 0xFF;
        const Rgb8& m = mixed[code];
        const size_t place = r4 + 16 * g4 + 256 * b4;
        table.shown3[place] = Slot{static_cast<int16_t>(3 * m.red), static_cast<int16_t>(3 * m.green),
                                   static_cast<int16_t>(3 * m.blue), 0};
        table.code[place] = static_cast<uint8_t>(code);
      }
    }
  }
}

const CellTable& refresh_cell_table(PairDisplay& run) {
  update_cell_table(run);
  return shown_cells(run).table;
}

#if defined(__SSE2__)

namespace {

// Three components of eight pixels, as 16-bit lanes, into eight slots.
inline void interleave_to_slots(__m128i r, __m128i gr, __m128i b, Slot* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i rg_lo = _mm_unpacklo_epi16(r, gr);
  const __m128i rg_hi = _mm_unpackhi_epi16(r, gr);
  const __m128i b0_lo = _mm_unpacklo_epi16(b, zero);
  const __m128i b0_hi = _mm_unpackhi_epi16(b, zero);
  auto* to = reinterpret_cast<__m128i*>(out->data());
  _mm_storeu_si128(to + 0, _mm_unpacklo_epi32(rg_lo, b0_lo));
  _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(rg_lo, b0_lo));
  _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(rg_hi, b0_hi));
  _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(rg_hi, b0_hi));
}

// Eight 2x2 means of one component from 16 bytes of each row: column sums
// of the two rows, then the sums of neighbouring columns (at most 1020).
inline __m128i means_of_eight(const uint8_t* upper, const uint8_t* lower) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
  const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i lo = _mm_madd_epi16(_mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(l, zero)), ones);
  const __m128i hi = _mm_madd_epi16(_mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(l, zero)), ones);
  return _mm_packs_epi32(_mm_srli_epi32(lo, 2), _mm_srli_epi32(hi, 2));
}

}  // namespace

void means_to_slots(const std::array<const uint8_t*, 3>& upper, const std::array<const uint8_t*, 3>& lower,
                    int32_t cols, Slot* out) {
  int32_t x = 0;
  for (; x + 8 <= cols; x += 8) {
    const auto l = static_cast<size_t>(2 * x);
    interleave_to_slots(means_of_eight(upper[0] + l, lower[0] + l), means_of_eight(upper[1] + l, lower[1] + l),
                        means_of_eight(upper[2] + l, lower[2] + l), out + x);
  }
  for (; x < cols; ++x) {
    const auto l = static_cast<size_t>(2 * x);
    Slot s{};
    for (size_t c = 0; c < 3; ++c)
      s[c] = static_cast<int16_t>((upper[c][l] + upper[c][l + 1] + lower[c][l] + lower[c][l + 1]) >> 2);
    out[x] = s;
  }
}

void samples_to_slots(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t cols, Slot* out) {
  const __m128i zero = _mm_setzero_si128();
  const auto eight = [zero](const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  int32_t x = 0;
  for (; x + 8 <= cols; x += 8) interleave_to_slots(eight(red + x), eight(green + x), eight(blue + x), out + x);
  for (; x < cols; ++x) out[x] = Slot{red[x], green[x], blue[x], 0};
}

void reduce_color_line_group_sse2(const ColorLineGroup& group, const CellTable& table) {
  reduce_any_group<false>(group, table);
}

#else

// No vector unit: no table holds a reduction, so the plain path runs and
// these are never called.
void samples_to_slots(const uint8_t*, const uint8_t*, const uint8_t*, int32_t, Slot*) {}
void means_to_slots(const std::array<const uint8_t*, 3>&, const std::array<const uint8_t*, 3>&, int32_t, Slot*) {}

#endif

}  // namespace taviren::display
