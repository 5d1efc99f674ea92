// The palette optimiser: the histogram's colours sorted into classes by three
// thresholds and offered as a ranked candidate list (color_classes.h), then
// 16 colours chosen from the list, spread apart by a luminance and
// colour-difference distance (spaced_selection.h).
#pragma once

#include <cstdint>

#include "common/color_histogram.h"
#include "common/console.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "palette/candidate_list.h"

namespace taviren::palette {

// What the optimiser works on: the histogram the prescan counted and the
// picture's size; the options it reads (palette_source, cutoff_rate,
// region_selection, which it may lower, chroma_weight, detail_level); its
// candidate list; the palette it makes; the console for its reports; and
// whether black must be one of the colours (a fitted picture's frame is
// drawn in it), fixed as the high-frequency colours are.
struct Optimizer {
  const ColorHistogram& histogram;
  int32_t image_width;
  int32_t image_height;
  Settings& settings;
  CandidateList& candidates;
  Palette& palette;
  Console& console;
  bool keeps_black;
};

// classify_colors, then select_spaced_colors. False, with nothing chosen,
// when the picture has more target colours than the list holds.
bool optimize_palette(const Optimizer& o);

}  // namespace taviren::palette
