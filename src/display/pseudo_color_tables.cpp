// The pseudo-colour tables of a picture, made from its 16-colour Palette:
// the colour every pair of entries shows (MixedColorTable), the pairs that
// flicker little enough to be used (PseudoColorTable), and for every cell of
// the 16x16x16 colour grid the usable pair whose colour is nearest
// (ColorPairLookup), so that the output needs two table look-ups a pixel.
#include "display/pseudo_color_tables.h"

#include <cstdint>

#include "common/console.h"
#include "common/messages.h"
#include "display/color_tables.h"
#include "display/picture_setup.h"
#include "display/pair_display.h"

namespace taviren::display {
namespace {

// Red, green and blue count 3 : 6 : 1, for the flicker of a pair and for the
// distance of a pair's colour to a cell alike.
int16_t weighted(int32_t dr, int32_t dg, int32_t db) {
  return static_cast<int16_t>(3 * dr * dr + 6 * dg * dg + db * db);
}

void make_mixed_colors(const Palette& p, MixedColorTable& mixed) {
  for (int hi = 0; hi < 16; ++hi) {
    for (int lo = 0; lo < 16; ++lo) {
      const Rgb8& a = p[static_cast<size_t>(hi)];
      const Rgb8& b = p[static_cast<size_t>(lo)];
      // The sums are formed in int: 255 + 254 gives 254, not a wrapped byte.
      mixed[static_cast<size_t>(hi * 16 + lo)] = Rgb8{static_cast<uint8_t>((a.red + b.red) >> 1),
                                                       static_cast<uint8_t>((a.green + b.green) >> 1),
                                                       static_cast<uint8_t>((a.blue + b.blue) >> 1)};
    }
  }
}

// How much a pair flickers: the member differences in steps of 16, floored
// (a difference of -1..-16 counts as -1, of 0..15 as 0), weighted and
// squared. A pure pair has 0; black and white 3*225 + 6*225 + 225 = 2250.
int16_t flicker_of(const Rgb8& hi, const Rgb8& lo) {
  return weighted((hi.red - lo.red) >> 4, (hi.green - lo.green) >> 4, (hi.blue - lo.blue) >> 4);
}

// Walks the pairs hi >= lo, hi outer, and keeps each usable one unless a pair
// of the same colour is already listed; then the one with the smaller flicker
// stays, the earlier one on a tie. So (0, 0) is always entry 0, and a pure
// colour displaces any mixture that shows the same colour.
void list_usable_pairs(const Palette& p, const MixedColorTable& mixed, int16_t flicker_limit,
                       PseudoColorTable& table) {
  int16_t count = 0;
  for (int hi = 0; hi < 16; ++hi) {
    for (int lo = 0; lo <= hi; ++lo) {
      const auto code = static_cast<int16_t>(hi * 16 + lo);
      const Rgb8& m = mixed[static_cast<size_t>(code)];
      const int16_t f = flicker_of(p[static_cast<size_t>(hi)], p[static_cast<size_t>(lo)]);
      if (f > flicker_limit) continue;

      bool merged = false;
      for (int e = 0; e < count; ++e) {
        PseudoColorEntry& entry = table.entries[static_cast<size_t>(e)];
        if (entry.red == m.red && entry.green == m.green && entry.blue == m.blue) {
          if (entry.flicker > f) {
            entry.pair_code = code;
            entry.flicker = f;
          }
          merged = true;
          break;
        }
      }
      // At most 136 pairs pass the loops, the size of the table.
      if (!merged) table.entries[static_cast<size_t>(count++)] = PseudoColorEntry{m.red, m.green, m.blue, code, f};
    }
  }
  table.count = count;
}

}  // namespace

// Each cell is compared at its lowest corner (16*r4, 16*g4, 16*b4), on a
// scale of 1/8 of the range: an entry's component c >> 3 against 2 * c4.
// Cell (1, 0, 0) is at distance 3 * (2 - 2)^2 = 0 from a red of 16..23 and
// at 3 * (0 - 2)^2 = 12 from black. The lowest entry wins a tie.
// This is the plain kernel; the vector one (fast_pair_lookup.h) must give
// the same cells.
void make_pair_lookup(const PseudoColorTable& table, ColorPairLookup& lookup) {
  struct Scaled {
    int16_t red, green, blue;
  };
  std::array<Scaled, 136> scaled{};
  for (int e = 0; e < table.count; ++e) {
    const PseudoColorEntry& entry = table.entries[static_cast<size_t>(e)];
    scaled[static_cast<size_t>(e)] = Scaled{static_cast<int16_t>(entry.red >> 3),
                                            static_cast<int16_t>(entry.green >> 3),
                                            static_cast<int16_t>(entry.blue >> 3)};
  }
  for (int r4 = 0; r4 < 16; ++r4) {
    for (int g4 = 0; g4 < 16; ++g4) {
      for (int b4 = 0; b4 < 16; ++b4) {
        int best = 0;
        int16_t best_distance = weighted(scaled[0].red - 2 * r4, scaled[0].green - 2 * g4, scaled[0].blue - 2 * b4);
        for (int e = 1; e < table.count; ++e) {
          const Scaled& s = scaled[static_cast<size_t>(e)];
          const int16_t d = weighted(s.red - 2 * r4, s.green - 2 * g4, s.blue - 2 * b4);
          if (d < best_distance) {
            best = e;
            best_distance = d;
          }
        }
        lookup[static_cast<size_t>(r4 * 256 + g4 * 16 + b4)] = table.entries[static_cast<size_t>(best)].pair_code;
      }
    }
  }
}

void make_pair_tables(const Palette& palette, int16_t flicker_limit, MixedColorTable& mixed, PseudoColorTable& table) {
  make_mixed_colors(palette, mixed);
  list_usable_pairs(palette, mixed, flicker_limit, table);
}

void build_pseudo_color_tables(PairDisplay& run) {
  make_pair_tables(run.palette, run.settings.flicker_limit, run.mixed_colors, run.pseudo_colors);
  if (run.settings.detail_level >= 4) console::print(run.console, msg::report_pseudo_colors, static_cast<int>(run.pseudo_colors.count));
  run.kernels.make_pair_lookup(run.pseudo_colors, run.pair_lookup);
}

}  // namespace taviren::display
