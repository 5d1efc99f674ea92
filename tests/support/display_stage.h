// A pair display of a test's own, with what it reads: the viewer's default
// options, a kernel table, a console whose messages go to standard output
// (where a test may capture them), and the picture its strips come from.
// Each test makes its own, so nothing of one test reaches the next, and
// nothing but the display stage is built.
#pragma once

#include <cstdint>

#include "common/console.h"
#include "common/settings.h"
#include "display/pair_display.h"
#include "display/strip_rows.h"
#include "driver/kernel_tables.h"

namespace taviren::test {

// The picture the strips come from, as the frame header gives it.
struct PictureFrame {
  int16_t image_width = 0;
  int16_t image_height = 0;
  int16_t max_v_sampling = 0;
  int16_t max_h_sampling = 0;
  int16_t exif_orientation = 0;
};

struct DisplayStage {
  explicit DisplayStage(KernelLevel level = best_kernel_level());
  DisplayStage(const DisplayStage&) = delete;
  DisplayStage& operator=(const DisplayStage&) = delete;

  // The defaults again, and a display as a new run finds it.
  void reset();
  // The picture and the strip rows as a scan driver hands them over.
  display::StripInput strip_input() const;

  Settings settings{};
  KernelTable kernels;
  Console console;
  display::PairDisplay pair_display{settings, kernels.display, console};
  PictureFrame picture;
  struct {
    display::StripRows row_pointers{};
  } strip;
};

}  // namespace taviren::test
