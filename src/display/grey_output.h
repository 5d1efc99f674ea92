// The grey strip output routines, modes 1, 2 and 8:// one finished strip (MCU row) onto both pages,
// each pixel a pair of palette entries, the remaining error diffused.
// y0 is the picture row of the strip's first row, a multiple of 8 * Vmax in
// every mode. setup_picture_display must have run for the picture.
#pragma once

#include <cstdint>

namespace taviren::display {

struct PairDisplay;
struct StripInput;

// Grey strips (plane 0) on the grey ramp: full size, half size, and the
// one-eighth mode's one sample per block.
void output_strip_mono(PairDisplay& run, const StripInput& strip, int32_t y0);
void output_strip_mono_half(PairDisplay& run, const StripInput& strip, int32_t y0);
void output_strip_eighth(PairDisplay& run, const StripInput& strip, int32_t y0);

}  // namespace taviren::display
