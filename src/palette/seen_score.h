// How close a pair display comes to a picture as the eye sees it: the mean
// of the two pages, after a 3x3 box blur for the eye's integration, against
// the picture blurred the same way, as a PSNR; and how much it flickers, as
// the mean absolute luminance difference between the pages.
//
// Both are sums of integers, exact whatever the machine, and the figures
// are formed from them the same way everywhere: a palette search that
// compares them decides alike on every machine and in every build.
#pragma once

#include <cstdint>
#include <vector>

#include "display/color_tables.h"
#include "display/fast_color_lines.h"
#include "display/rgb_picture.h"

namespace taviren::palette {

struct Seen {
  double psnr = 0;     // dB (99 for a perfect match)
  double flicker = 0;  // mean |Y(page 0) - Y(page 1)|, 0..255, Y = 0.299 R + 0.587 G + 0.114 B
};

// A picture as the scorer and the pair drawing read it.
struct ScoredPicture {
  int32_t width = 0;
  int32_t height = 0;
  const display::RgbPicture* rgb = nullptr;
  std::vector<display::Slot> samples;  // the pixels, for draw_pair_codes
  std::vector<display::Slot> twice;    // 2 x the pixels: the two members of a pure pair
};

ScoredPicture scored_picture(const display::RgbPicture& picture);

// What the scorer needs besides the picture, one per thread.
struct ScoreWork {
  std::vector<int16_t> lanes;  // a line of differences and three of box sums
};

// Each pixel's two palette entries as a * 16 + b, in either order (a pair
// code hi * 16 + lo, or page 0's index * 16 + page 1's); the palette's
// colours are those the screen shows (hardware values x 17).
Seen score_pairs(const ScoredPicture& picture, const uint8_t* pairs, const Palette& palette, ScoreWork& work);

}  // namespace taviren::palette
