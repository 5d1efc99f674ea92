// The screen a fitted picture makes before colour reduction: the picture
// scaled into the screen and stood upright, in its place, with the black
// frame around it. A fitted run's prescan makes it and counts its blocks for
// the palette; the displaying pass draws it instead of decoding the picture
// a second time.
#pragma once

#include <cstdint>
#include <vector>

#include "taviren/screen.h"

namespace taviren::display {

struct FittedScreen {
  // Where the picture lies: columns left .. left + width - 1, lines top ..
  // top + height - 1; every other pixel is the frame, (0, 0, 0).
  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  // kScreenWidth x kScreenHeight pixels, line after line, each red, green,
  // blue; empty until a prescan made it.
  std::vector<uint8_t> rgb;
};

// Whether any of the screen is frame.
inline bool has_frame(const FittedScreen& s) { return s.width < kScreenWidth || s.height < kScreenHeight; }

}  // namespace taviren::display
