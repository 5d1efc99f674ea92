// PLACEHOLDER until the prescan and the optimiser land.
#include "palette/prescan.h"

#include "driver/end_run.h"

namespace taviren::palette {

void prescan_picture() { fail(DisplayStep::text_on, kExitPicture, "the palette optimiser is not built yet\n"); }
void count_mcu_colors() {}

}  // namespace taviren::palette
