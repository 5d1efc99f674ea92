// PLACEHOLDER until the strip output routines land.
#include "display/strip_output.h"

namespace taviren::display {

void output_strip_color(int32_t) {}
void output_strip_color_half(int32_t) {}
void output_strip_mono(int32_t) {}
void output_strip_mono_half(int32_t) {}
void output_strip_eighth(int32_t) {}

}  // namespace taviren::display
