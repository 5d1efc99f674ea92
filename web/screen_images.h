// What the page shows of the screen, as RGBA pixels: each graphics page in
// its palette colours (the 4-bit register value times 17), and their mean,
// truncated per component, which is what the eye sees of the flicker and
// what the native viewer's --screen file holds.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "taviren/screen_pixels.h"
#include "taviren/screen.h"

namespace taviren::web {

struct ScreenImages {
  std::array<std::vector<uint8_t>, 2> pages;  // kScreenWidth * kScreenHeight * 4 bytes each
  std::vector<uint8_t> mean;
  PaletteColours colours;
};

// Fills the images from the screen as it stands, the display start applied.
void draw_screen_images(const DisplayModel& screen, ScreenImages& images);
// All black, palette and pages, for a screen that holds no picture.
void black_screen_images(ScreenImages& images);

}  // namespace taviren::web
