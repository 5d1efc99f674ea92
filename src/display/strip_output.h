// The strip output routines: one finished strip (MCU row) onto both pages,
// each pixel a pair of palette entries, the remaining error diffused.
// y0 is the picture row of the strip's first row.
#pragma once

#include <cstdint>

namespace taviren::display {

void output_strip_color(int32_t y0);
void output_strip_color_half(int32_t y0);
void output_strip_mono(int32_t y0);
void output_strip_mono_half(int32_t y0);
void output_strip_eighth(int32_t y0);

}  // namespace taviren::display
