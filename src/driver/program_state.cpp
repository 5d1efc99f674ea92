// The one instance of the run's state, and its reset.
#include "driver/program_state.h"

namespace taviren {

// Holds the single ProgramState and puts its members back to their starting values, so that a
// process can begin another run from a known state.
ProgramState g;

void reset_program_state() {
  g.settings = Settings{};
  g.decoder = DecoderState{};
  g.input = InputBuffer{};
  // 0 is a valid descriptor, so -1 marks that no file is open.
  g.input.handle = -1;
  g.scratch.fill(0);
  g.file_name.fill(0);
  g.mcu = McuBlocks{};
  g.scan_map = scan::ScanMap{};
  g.strip.stride = 0;
  g.strip.rows = 0;
  for (auto& plane : g.strip.planes) plane.reset();
  // The row pointers own nothing; they are cleared along with the planes so that none is left
  // pointing into freed memory.
  for (auto& pointers : g.strip.row_pointers) pointers.fill(nullptr);
  g.palette = Palette{};
  g.mixed_colors = MixedColorTable{};
  g.pseudo_colors = PseudoColorTable{};
  g.pair_lookup.fill(0);
  g.center_offset = 0;
  g.error_lines = ErrorLines{};
  g.histogram.fill(0);
  g.candidates = CandidateList{};

  // Reset member by member, with store for the values that are written atomically.
  DisplayModel& d = g.display;
  for (auto& page : d.planes)
    for (auto& plane : page) plane.fill(0);
  for (auto& entry : d.palette) entry.fill(0);
  d.displayed_page.store(0);
  d.drawing_page = 0;
  d.display_start = 0;
  d.graphics_visible = false;
  d.graphics_mode_16 = false;
  d.text_visible = true;
  d.charger_on = false;
  d.vsync_count.store(0);
  d.flip_installed.store(false);
  d.vector_saved = false;
  d.picture_set_up = false;

  g.in_eoi_step = false;
}

}  // namespace taviren
