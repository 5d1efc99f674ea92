// The nearest-pair search with sixteen cells side by side: the cells
// (r4, g4, 0..15) of one row of the grid in two registers of eight 16-bit
// lanes, and the entries tried in their order against all sixteen. A lane
// takes an entry only when its distance is strictly smaller than the best
// so far, as in the plain search, so the lowest entry keeps a tie.
//
// The distance splits into a red, a green and a blue term:
//   d = 3 * (e.red / 8 - 2 * r4)^2 + 6 * (e.green / 8 - 2 * g4)^2 + (e.blue / 8 - 2 * b4)^2
// The blue terms of an entry for b4 = 0..15 are the same in every row and
// are made once; a row adds the entry's red and green terms to all lanes.
// Every term is at most 10 * 31^2 = 9610, so the 16-bit lanes never wrap.
#include "display/fast_pair_lookup.h"

#include <array>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taviren::display {

#if defined(__SSE2__)

namespace {

constexpr int kMaxEntries = 136;

// The entries in the shapes the search reads them.
struct SearchEntries {
  alignas(16) std::array<std::array<int16_t, 16>, kMaxEntries> blue_terms;  // b4 = 0..15
  std::array<std::array<int16_t, kMaxEntries>, 16> red_terms;              // [r4][entry]
  std::array<std::array<int16_t, kMaxEntries>, 16> green_terms;            // [g4][entry]
  std::array<int16_t, kMaxEntries> code;
};

int16_t square_term(int weight, int16_t component, int c4) {
  const int diff = (component >> 3) - 2 * c4;
  return static_cast<int16_t>(weight * diff * diff);
}

void prepare(const PseudoColorTable& table, SearchEntries& s) {
  for (size_t e = 0; e < static_cast<size_t>(table.count); ++e) {
    const PseudoColorEntry& entry = table.entries[e];
    for (int c4 = 0; c4 < 16; ++c4) {
      const auto at = static_cast<size_t>(c4);
      s.blue_terms[e][at] = square_term(1, entry.blue, c4);
      s.red_terms[at][e] = square_term(3, entry.red, c4);
      s.green_terms[at][e] = square_term(6, entry.green, c4);
    }
    s.code[e] = entry.pair_code;
  }
}

// A lane whose distance d is strictly below its best takes d and the code.
inline void try_entry(__m128i d, __m128i code, __m128i& best, __m128i& best_code) {
  const __m128i closer = _mm_cmpgt_epi16(best, d);
  best = _mm_min_epi16(best, d);
  best_code = _mm_or_si128(_mm_and_si128(closer, code), _mm_andnot_si128(closer, best_code));
}

}  // namespace

void make_pair_lookup_sse2(const PseudoColorTable& table, ColorPairLookup& lookup) {
  // A negative -w leaves no usable pair; the plain search then hands every
  // cell the code of entry 0 as it stands, whatever filled it last.
  if (table.count <= 0) {
    lookup.fill(table.entries[0].pair_code);
    return;
  }
  SearchEntries s;
  prepare(table, s);
  const auto count = static_cast<size_t>(table.count);
  for (size_t r4 = 0; r4 < 16; ++r4) {
    for (size_t g4 = 0; g4 < 16; ++g4) {
      // Above every distance: entry 0 always takes every lane.
      __m128i best_low = _mm_set1_epi16(0x7FFF);
      __m128i best_high = best_low;
      __m128i code_low = _mm_setzero_si128();
      __m128i code_high = code_low;
      const int16_t* red = s.red_terms[r4].data();
      const int16_t* green = s.green_terms[g4].data();
      for (size_t e = 0; e < count; ++e) {
        const __m128i red_green = _mm_set1_epi16(static_cast<int16_t>(red[e] + green[e]));
        const __m128i code = _mm_set1_epi16(s.code[e]);
        const auto* blue = reinterpret_cast<const __m128i*>(s.blue_terms[e].data());
        try_entry(_mm_add_epi16(red_green, _mm_load_si128(blue)), code, best_low, code_low);
        try_entry(_mm_add_epi16(red_green, _mm_load_si128(blue + 1)), code, best_high, code_high);
      }
      auto* row = reinterpret_cast<__m128i*>(lookup.data() + r4 * 256 + g4 * 16);
      _mm_storeu_si128(row, code_low);
      _mm_storeu_si128(row + 1, code_high);
    }
  }
}

#endif

}  // namespace taviren::display
