// The plain rule of the colour reduction for one pixel, which the strip
// output and the drawing of a picture into pair codes (pair_codes.h) both
// follow. Internal to the display.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "display/color_tables.h"
#include "display/line_writer.h"

namespace taviren::display {

struct ColorRule {
  int16_t error_limit;       // -e: a larger incoming error in any component is dropped
  bool error_from_sample;    // -s other than 0: the error is measured from the sample
};

// One pixel (r, g, b) at column x of the line; `in` is the error that reached
// it (entry x of the current line), and leaves as the error reaching x + 1.
// Example, with only pure greys usable and -e800: the grey 100 with an
// incoming error of (801, 80, 80) takes no error at all, as red is past the
// limit; it looks up cell (6, 6, 6), shows grey 102 and diffuses its own
// error 100 - 102 = -2 in all three components. With a red error of 800 it
// would take (+100, +10, +10) and look up (200, 110, 110).
inline uint32_t reduce_color(const ColorPairLookup& pair_lookup, const MixedColorTable& mixed_colors, int32_t r,
                             int32_t gr, int32_t b, const OutputLine& line, int32_t x, ColorRule rule, ErrorEntry& in) {
  int32_t vr = r;
  int32_t vg = gr;
  int32_t vb = b;
  if (std::abs(in.red) <= rule.error_limit && std::abs(in.green) <= rule.error_limit &&
      std::abs(in.blue) <= rule.error_limit) {
    vr = limit_to_level(r + (in.red >> 3));
    vg = limit_to_level(gr + (in.green >> 3));
    vb = limit_to_level(b + (in.blue >> 3));
  }
  const auto cell = static_cast<size_t>((vr >> 4) * 256 + (vg >> 4) * 16 + (vb >> 4));
  const auto code = static_cast<uint32_t>(pair_lookup[cell]) & 0xFF;
  const Rgb8& shown = mixed_colors[code];
  const int32_t dr = (rule.error_from_sample ? r : vr) - shown.red;
  const int32_t dg = (rule.error_from_sample ? gr : vg) - shown.green;
  const int32_t db = (rule.error_from_sample ? b : vb) - shown.blue;
  ErrorEntry& right = line.cur[x + 1];
  ErrorEntry& below = line.next[x];
  ErrorEntry& below_right = line.next[x + 1];
  in.red = diffuse(right.red, below.red, below_right.red, dr);
  in.green = diffuse(right.green, below.green, below_right.green, dg);
  in.blue = diffuse(right.blue, below.blue, below_right.blue, db);
  return code;
}

}  // namespace taviren::display
