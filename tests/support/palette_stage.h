// The palette optimiser with inputs of a test's own: the histogram, the
// picture's size, the options (the viewer's defaults), the candidate list,
// the palette it fills and a console whose messages go to standard output.
// Each test makes its own; nothing but the optimiser's inputs is built.
#pragma once

#include <cstdint>

#include "common/color_histogram.h"
#include "common/console.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "palette/candidate_list.h"
#include "palette/optimize_palette.h"

namespace taviren::test {

struct PaletteStage {
  PaletteStage();
  PaletteStage(const PaletteStage&) = delete;
  PaletteStage& operator=(const PaletteStage&) = delete;

  // The defaults again, and empty counts, list and palette.
  void reset();
  palette::Optimizer optimizer() {
    return {histogram, image_width, image_height, settings, candidates, palette, console, keeps_black};
  }

  Settings settings{};
  Console console;
  ColorHistogram histogram{};
  int32_t image_width = 0;
  int32_t image_height = 0;
  bool keeps_black = false;
  CandidateList candidates{};
  Palette palette{};
};

}  // namespace taviren::test
