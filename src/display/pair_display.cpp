// The pair display as a new run finds it.
#include "display/pair_display.h"

namespace taviren::display {

void reset_pair_display(PairDisplay& p) {
  p.palette = Palette{};
  p.mixed_colors = MixedColorTable{};
  p.pseudo_colors = PseudoColorTable{};
  p.pair_lookup.fill(0);
  // Both places are worked out afresh by setup_picture_display for each picture.
  p.center_offset = 0;
  p.top_line = 0;
  p.fit = FitScaler{};
  p.kept = KeptPicture{};
  p.fitted_screen = FittedScreen{};
  p.error_lines = ErrorLines{};
  DisplayModel& d = p.display;
  for (auto& page : d.planes)
    for (auto& plane : page) plane.fill(0);
  for (auto& entry : d.palette) entry.fill(0);
  d.displayed_page.store(0);
  d.drawing_page = 0;
  d.display_start = 0;
  d.graphics_visible = false;
  d.graphics_mode_16 = false;
  d.text_visible = true;
  d.vsync_count.store(0);
  d.flip_installed.store(false);
  d.vector_saved = false;
  d.picture_set_up = false;
}

}  // namespace taviren::display
