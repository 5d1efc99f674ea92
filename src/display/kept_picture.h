// The picture kept for a palette search instead of drawn: the reading that
// a run with --search makes before its displaying pass hands its strips
// here. A picture that fits the screen is kept as it is; a larger one is
// reduced as it arrives, each kept pixel the rounded mean of a square of
// the smallest whole size that brings it into the screen; a fitted picture
// (--fit) is kept as the screen shows it, scaled and turned. At most the
// screen's 640 x 400 pixels are kept, and one line of sums.
#pragma once

#include <cstdint>
#include <vector>

#include "display/rgb_picture.h"

namespace taviren::display {

struct PairDisplay;
struct StripInput;

struct KeptPicture {
  RgbPicture picture;
  int32_t factor = 1;          // source rows and columns a kept pixel covers
  std::vector<uint32_t> sums;  // the kept line being added up, 3 per pixel
  int32_t next_row = 0;        // the source row to come
};

// Readies the kept picture for a picture of this size (fitted when the run
// fits it, which sets the scaler up as the displaying pass will again).
void begin_keeping(PairDisplay& run, const StripInput& picture);

// The output routines of the reading: colour strips kept, or, fitted,
// scaled into the screen first.
void keep_color_rows(PairDisplay& run, const StripInput& strip, int32_t y0);
void keep_fitted_color(PairDisplay& run, const StripInput& strip, int32_t y0);

}  // namespace taviren::display
