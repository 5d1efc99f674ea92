// The row conversion and its stages for a test.
#include "support/scan_stage.h"

#include "support/stage_inputs.h"

namespace taviren::test {

// The observer is set once here; reset leaves the console and the kernel table as they are.
ScanStage::ScanStage(KernelLevel level) : kernels(kernel_table(level)) {
  console.observer = &stdout_observer();
  reset();
}

// Gives back the planes of the last run; reset does the same between runs.
ScanStage::~ScanStage() { scan::release_planes(scan_run); }

void ScanStage::reset() {
  settings = viewer_defaults();
  decode::reset_entropy_decoder(entropy);
  display::reset_pair_display(pair_display);
  scan::release_planes(scan_run);
  strip.stride = 0;
  strip.rows = 0;
  scan_map = scan::ScanMap{};
  histogram.fill(0);
}

}  // namespace taviren::test
