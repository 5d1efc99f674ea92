// What the display stage of a run works on: the screen model, the options it
// reads, the picture's size, the rows of the strip to show, the palette and
// the tables made from it, the error lines of the colour reduction, the
// kernels and the console. The run makes one when it starts; every field
// refers to the run's own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/console.h"
#include "common/kernel_table.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "display/display_model.h"
#include "display/strip_rows.h"

namespace taviren::display {

struct ShownCells;

struct ScreenRun {
  DisplayModel& display;
  Settings& settings;
  const int16_t& image_width;
  const int16_t& image_height;
  const int16_t& max_v_sampling;
  const StripRows& strip_rows;
  Palette& palette;
  MixedColorTable& mixed_colors;
  PseudoColorTable& pseudo_colors;
  ColorPairLookup& pair_lookup;
  int16_t& center_offset;
  ErrorLines& error_lines;
  // The fast colour output's cell table, made on first use.
  std::shared_ptr<ShownCells>& shown_cells;
  const KernelTable& kernels;
  Console& console;
};

}  // namespace taviren::display
