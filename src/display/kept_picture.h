// The picture kept for a palette search instead of drawn: the reading that
// a run with --search makes before its displaying pass hands its strips
// here. A picture that fits the screen is kept as it is; a larger one is
// reduced as it arrives, each kept pixel the rounded mean of a square of
// the smallest whole size that brings it into the screen. A fitted run
// (--fit) needs no reading: its prescan kept the screen as shown. At most
// the screen's 640 x 400 pixels are kept, and one line of sums.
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

// Readies the kept picture for a picture of this size.
void begin_keeping(PairDisplay& run, const StripInput& picture);

// The output routine of the reading: colour strips kept.
void keep_color_rows(PairDisplay& run, const StripInput& strip, int32_t y0);

}  // namespace taviren::display
