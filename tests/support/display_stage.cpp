// A display stage for a test.
#include "support/display_stage.h"

#include "support/stage_inputs.h"

namespace taviren::test {

DisplayStage::DisplayStage(KernelLevel level) : kernels(kernel_table(level)) {
  console.observer = &stdout_observer();
  reset();
}

// The kernel table and the console's observer are set by the constructor alone, so they stay
// through a reset.
void DisplayStage::reset() {
  settings = viewer_defaults();
  display::reset_pair_display(pair_display);
  pair_display.display.observer = nullptr;
  picture = PictureFrame{};
  for (auto& rows : strip.row_pointers) rows.fill(nullptr);
}

// The result points at this stage's own row table, so it must not outlive the stage.
display::StripInput DisplayStage::strip_input() const {
  return display::StripInput{picture.image_width, picture.image_height, picture.max_v_sampling,
                             picture.exif_orientation, &strip.row_pointers};
}

}  // namespace taviren::test
