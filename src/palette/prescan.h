// The prescan: every MCU decoded for its DC values, one colour per
// luminance-sized block counted in the histogram, then the optimiser.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {
struct RunState;
}

namespace taviren::palette {

void prescan_picture(RunState& run);

// For each luminance-sized block of an MCU, the block of each of the three
// components whose DC value gives its colour (h * 4 + v in McuBlocks).
struct McuSamples {
  int count;
  std::array<std::array<uint8_t, 3>, 16> blocks;
};
McuSamples mcu_samples(RunState& run);
// Counts the colours of the MCU in run.mcu.blocks.
void count_mcu_colors(RunState& run, const McuSamples& samples);
void count_mcu_colors(RunState& run);

}  // namespace taviren::palette
