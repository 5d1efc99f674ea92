// The prescan's colour histogram: what the prescan's scan counts and the
// palette optimiser reads.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

// 4096 wrapping 16-bit counters indexed by the 12-bit color_code
// R4 * 256 + G4 * 16 + B4 (red in bits 8 to 11, blue in bits 0 to 3). The
// optimiser reads a cell as signed, so a count that passed 32767 looks
// negative and belongs to no colour class.
using ColorHistogram = std::array<uint16_t, 4096>;

}  // namespace taviren
