// The strip output routines: one finished strip (MCU row) onto both pages,
// each pixel a pair of palette entries, the remaining error diffused.
// y0 is the picture row of the strip's first row, a multiple of 8 * Vmax in
// every mode. setup_picture_display must have run for the picture.
// Colour: color_output.cpp; grey and one-eighth: grey_output.cpp.
#pragma once

#include <array>
#include <cstdint>

namespace taviren::display {

struct ScreenRun;

// The rows of the strip the routines read (row r of plane c), as many as an
// MCU row of a picture sampled 4 high has.
inline constexpr int kMaxStripRows = 32;
using StripRows = std::array<std::array<uint8_t*, kMaxStripRows>, 3>;

// Colour strips (red, green, blue in planes 0..2), modes 0 and 2.
void output_strip_color(ScreenRun& run, int32_t y0);
void output_strip_color_half(ScreenRun& run, int32_t y0);
// Grey strips (plane 0) on the grey ramp: full size, half size, and the
// one-eighth mode's one sample per block.
void output_strip_mono(ScreenRun& run, int32_t y0);
void output_strip_mono_half(ScreenRun& run, int32_t y0);
void output_strip_eighth(ScreenRun& run, int32_t y0);

}  // namespace taviren::display
