// The colour strip output routines, modes 0 and 2:// one finished strip (MCU row) onto both pages,
// each pixel a pair of palette entries, the remaining error diffused.
// y0 is the picture row of the strip's first row, a multiple of 8 * Vmax in
// every mode. setup_picture_display must have run for the picture.
#pragma once

#include <cstdint>

namespace taviren::display {

struct PairDisplay;
struct StripInput;

// Colour strips (red, green, blue in planes 0..2), full and half size.
void output_strip_color(PairDisplay& run, const StripInput& strip, int32_t y0);
void output_strip_color_half(PairDisplay& run, const StripInput& strip, int32_t y0);

}  // namespace taviren::display
