// How close a pair display comes to a picture as the eye sees it: the mean
// of the two pages, after a 3x3 box blur for the eye's integration, against
// the picture blurred the same way, as a PSNR; and how much it flickers, as
// the mean absolute luminance difference between the pages.
#pragma once

#include <cstdint>
#include <vector>

#include "prepare/korva_segment.h"
#include "prepare/rgb_picture.h"

namespace taviren::prepare {

struct Seen {
  double psnr = 0;     // dB
  double flicker = 0;  // mean |Y(page 0) - Y(page 1)|, 0..255
};

class SeenScorer {
 public:
  explicit SeenScorer(const RgbPicture& picture);
  // The pages hold palette indices of the picture's pixels, row after row;
  // the palette's colours are those the screen shows (hardware values x 17).
  Seen score(const uint8_t* page0, const uint8_t* page1, const Palette16& palette) const;

 private:
  int width_;
  int height_;
  std::vector<int32_t> target_;  // 18 x the blurred picture: 9 pixels, each twice (as the two pages' sum)
};

// The 3x3 box sums of a plane of int32 values (edges repeated).
void box_sums(const int32_t* in, int width, int height, int32_t* out);

}  // namespace taviren::prepare
