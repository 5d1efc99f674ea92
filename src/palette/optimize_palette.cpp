// optimize_palette: the two stages of the palette optimiser, run once after
// the prescan has filled the histogram.
#include "palette/optimizer.h"

namespace taviren::palette {

void optimize_palette(RunState& run) {
  classify_colors(run);
  select_spaced_colors(run);
}

}  // namespace taviren::palette
