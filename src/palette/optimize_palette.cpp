// optimize_palette: the two stages of the palette optimiser, run once after
// the prescan has filled the histogram.
#include "palette/optimize_palette.h"

#include "palette/color_classes.h"
#include "palette/spaced_selection.h"

namespace taviren::palette {

bool optimize_palette(const Optimizer& o) {
  if (!classify_colors(o)) return false;
  select_spaced_colors(o);
  return true;
}

}  // namespace taviren::palette
