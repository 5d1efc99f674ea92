// The reset of a run's state.
#include "driver/run_state.h"

namespace taviren {

// Whatever is not named here keeps its value: the arguments, the given options and name, the
// kernels, the thread count, the search request and its searched palette. A caller can therefore
// set those before init_settings resets the rest.
void reset_run_state(RunState& run) {
  run.settings = Settings{};
  decode::reset_entropy_decoder(run.entropy);
  run.scratch.fill(0);
  run.file_name.fill(0);
  run.scan_map = scan::ScanMap{};
  run.strip.stride = 0;
  run.strip.rows = 0;
  for (auto& plane : run.strip.planes) plane.reset();
  for (auto& pointers : run.strip.row_pointers) pointers.fill(nullptr);
  run.passes = 0;
  run.histogram.fill(0);
  run.candidates = CandidateList{};

  display::reset_pair_display(run.pair_display);

  run.header_run.in_eoi_step = false;
  run.explanation.reset();
  run.search_report = RunSearch{};
  run.search_reading = false;
}

}  // namespace taviren
