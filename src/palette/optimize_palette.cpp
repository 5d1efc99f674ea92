// optimize_palette: the two stages of the palette optimiser, run once after
// the prescan has filled the histogram.
#include "palette/optimizer.h"

namespace taviren::palette {

void optimize_palette() {
  classify_colors();
  select_spaced_colors();
}

}  // namespace taviren::palette
