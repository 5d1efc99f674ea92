// The prescan: every MCU decoded for its DC values, one colour per
// luminance-sized block counted in the histogram, then the optimiser.
#pragma once

namespace taviren::palette {

void prescan_picture();
void count_mcu_colors();

}  // namespace taviren::palette
