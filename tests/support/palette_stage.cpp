// The palette optimiser's inputs for a test.
#include "support/palette_stage.h"

#include "support/stage_inputs.h"

namespace taviren::test {

PaletteStage::PaletteStage() {
  console.observer = &stdout_observer();
  reset();
}

void PaletteStage::reset() {
  settings = viewer_defaults();
  histogram.fill(0);
  image_width = image_height = 0;
  keeps_black = false;
  candidates = CandidateList{};
  palette = Palette{};
}

}  // namespace taviren::test
