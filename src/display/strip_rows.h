// The rows of a strip as the output routines read them: row r of plane c,
// as many as an MCU row of a picture sampled 4 high has.
#pragma once

#include <array>
#include <cstdint>

namespace taviren::display {

inline constexpr int kMaxStripRows = 32;
using StripRows = std::array<std::array<uint8_t*, kMaxStripRows>, 3>;

}  // namespace taviren::display
