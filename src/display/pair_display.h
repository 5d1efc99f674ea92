// The pair display: the stage that turns strips of decoded rows into the two
// graphics pages of the PC-9801 screen. It owns the screen model, the
// palette and the pseudo-colour tables made from it, where the picture lies,
// the error lines of the colour reduction, the cell table of the fast
// output, the scaler of a fitted picture and the screen a fitted run's
// prescan keeps; it reads the run's options, its kernels and its console.
// Its input, strip after strip, is a StripInput: the picture's size and the
// rows to draw.
#pragma once

#include <cstdint>
#include <memory>

#include "common/console.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "display/display_kernels.h"
#include "display/fit_geometry.h"
#include "display/fit_scaler.h"
#include "display/kept_picture.h"
#include "display/fitted_screen.h"
#include "display/strip_rows.h"
#include "taviren/screen.h"

namespace taviren::display {

struct ShownCells;

// What a strip output routine draws: the picture's size (as the frame gives
// it, or the fitted picture's), the rows of the strip (8 * max_v_sampling of
// them), and the orientation the picture's Exif block gives (0 without one).
struct StripInput {
  int16_t image_width;
  int16_t image_height;
  int16_t max_v_sampling;
  int16_t exif_orientation;
  const StripRows* rows;
};

// The screen and the tables are left as they are by the constructor (a run's
// state is made zeroed, and a quarter of a megabyte is not cleared twice):
// reset_pair_display makes them those of a new run.
struct PairDisplay {
  PairDisplay(Settings& settings, const DisplayKernels& kernels, Console& console)
      : settings(settings), kernels(kernels), console(console) {}
  PairDisplay(const PairDisplay&) = delete;
  PairDisplay& operator=(const PairDisplay&) = delete;

  DisplayModel display;
  Palette palette{};
  MixedColorTable mixed_colors;
  PseudoColorTable pseudo_colors;
  ColorPairLookup pair_lookup;
  int16_t center_offset = 0;  // plane byte of the picture's left edge
  int16_t top_line = 0;       // screen line of its first line: 0 but for a fitted picture
  ErrorLines error_lines;
  // The fast colour output's cell table, made on first use and kept from
  // strip to strip and from run to run.
  std::shared_ptr<ShownCells> shown_cells;
  // Whether the picture is scaled into the screen, and the scaling's state.
  FitRequest fit_request{};
  FitScaler fit;
  // The picture a palette search judges, when the run searches.
  KeptPicture kept;
  // What a fitted run's prescan made of the picture, for the palette and
  // the displaying pass.
  FittedScreen fitted_screen;

  // What it reads of the run; the placement of a wide picture adjusts
  // left_offset.
  Settings& settings;
  const DisplayKernels& kernels;
  Console& console;
};

// Every table, line and page of the display as a new run finds it: zeroes;
// the cell table, the fit request and what it reads of the run are kept.
void reset_pair_display(PairDisplay& display);

}  // namespace taviren::display
