// The strip output routines: one finished strip (MCU row) onto both pages,
// each pixel a pair of palette entries, the remaining error diffused.
// y0 is the picture row of the strip's first row, a multiple of 8 * Vmax in
// every mode. setup_picture_display must have run for the picture.
// Colour: color_output.cpp; grey and one-eighth: grey_output.cpp.
#pragma once

#include <cstdint>

namespace taviren {
struct RunState;
}

namespace taviren::display {

// Colour strips (red, green, blue in planes 0..2), modes 0 and 2.
void output_strip_color(RunState& run, int32_t y0);
void output_strip_color_half(RunState& run, int32_t y0);
// Grey strips (plane 0) on the grey ramp: full size, half size, and the
// one-eighth mode's one sample per block.
void output_strip_mono(RunState& run, int32_t y0);
void output_strip_mono_half(RunState& run, int32_t y0);
void output_strip_eighth(RunState& run, int32_t y0);

}  // namespace taviren::display
