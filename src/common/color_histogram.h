// The prescan's colour histogram: what the prescan's scan counts and the
// palette optimiser reads.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

// 4096 counters indexed by the 12-bit color_code R4 * 256 + G4 * 16 + B4
// (red in bits 8 to 11, blue in bits 0 to 3). They are 32 bits wide: a
// photo of today has millions of blocks, and one flat sky covers more than
// the 32767 that a 16-bit cell read as signed could hold. The largest frame
// (32767 x 32767) has 4096 x 4096 blocks, far below their limit.
using ColorHistogram = std::array<uint32_t, 4096>;

}  // namespace taviren
