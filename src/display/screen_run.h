// What the display stage of a run works on: the screen model, the options it
// reads, the picture's size, the rows of the strip to show, the palette and
// the tables made from it, where the picture lies, the error lines of the
// colour reduction, the kernels, the fitting of the picture into the screen
// and the console. The run makes one when it starts; every field
// refers to the run's own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "common/console.h"
#include "display/display_kernels.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "display/display_model.h"
#include "display/fit_geometry.h"
#include "display/strip_rows.h"

namespace taviren::display {

struct ShownCells;
struct FitScaler;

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
  int16_t& center_offset;  // plane byte of the picture's left edge
  int16_t& top_line;       // screen line of its first line: 0 but for a fitted picture
  ErrorLines& error_lines;
  // The fast colour output's cell table, made on first use.
  std::shared_ptr<ShownCells>& shown_cells;
  const DisplayKernels& kernels;
  // Whether the picture is scaled into the screen, the orientation its
  // Exif block gives (0 without one), and the scaling's state.
  const FitRequest& fit_request;
  const int16_t& exif_orientation;
  FitScaler& fit;
  Console& console;
};

// The same run drawing another picture from another strip: the fitted
// picture from the scaler's rows, or the pipelined pass's strips.
inline ScreenRun drawing(const ScreenRun& r, const int16_t& width, const int16_t& height, const int16_t& v_sampling,
                         const StripRows& rows) {
  return ScreenRun{r.display,       r.settings,  width,         height,          v_sampling,
                   rows,            r.palette,   r.mixed_colors, r.pseudo_colors, r.pair_lookup,
                   r.center_offset, r.top_line,  r.error_lines, r.shown_cells,   r.kernels,
                   r.fit_request,   r.exif_orientation, r.fit,  r.console};
}
inline ScreenRun reading_strip(const ScreenRun& r, const StripRows& rows) {
  return drawing(r, r.image_width, r.image_height, r.max_v_sampling, rows);
}

}  // namespace taviren::display
