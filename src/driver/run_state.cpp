// The reset of a run's state.
#include "driver/run_state.h"

#include "display/display_model.h"

namespace taviren {

void reset_run_state(RunState& run) {
  run.settings = Settings{};
  run.decoder = DecoderState{};
  run.input = InputBuffer{};
  run.input.handle = -1;
  run.scratch.fill(0);
  run.file_name.fill(0);
  run.mcu = McuBlocks{};
  run.scan_map = scan::ScanMap{};
  run.strip.stride = 0;
  run.strip.rows = 0;
  for (auto& plane : run.strip.planes) plane.reset();
  for (auto& pointers : run.strip.row_pointers) pointers.fill(nullptr);
  run.palette = Palette{};
  run.passes = 0;
  run.mixed_colors = MixedColorTable{};
  run.pseudo_colors = PseudoColorTable{};
  run.pair_lookup.fill(0);
  run.center_offset = 0;
  run.top_line = 0;
  run.fit = display::FitScaler{};
  run.error_lines = ErrorLines{};
  run.histogram.fill(0);
  run.candidates = CandidateList{};

  DisplayModel& d = run.display;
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

  run.in_eoi_step = false;
  run.end.noted.reset();
  run.explanation.reset();
}

}  // namespace taviren
