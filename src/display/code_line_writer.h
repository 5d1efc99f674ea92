// The fast path's drawing of a line of pair codes hi * 16 + lo onto both
// pages: the same plane bytes, and with an observer the same calls, as the
// plain path's draw_line (line_writer.h). Internal to the colour and grey
// strip output.
#pragma once

#include <cstdint>

#include "display/line_writer.h"

namespace taviren::display {
struct PairDisplay;
}

namespace taviren::display {

// codes holds cols codes and room for 15 more, which are set to 0: the
// partial last byte of a line is padded with palette index 0.
void draw_codes(PairDisplay& run, const OutputLine& line, int32_t cols, uint8_t* codes);

}  // namespace taviren::display
