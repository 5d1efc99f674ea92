// Video memory to pixels, and the placement of the screen in a window.
#include "host/screen_frames.h"

#include "taviren/screen_pixels.h"

namespace taviren::host {

// Turns the two video pages into ARGB pixels and places the screen in a window. copy_screen_state
// publishes the palette, display start and visibility; build_screen_frames later combines that
// copy with video memory to fill both pages and their mean. fit_screen is separate integer
// arithmetic for the target rectangle.
uint32_t palette_argb(const std::array<uint8_t, 3>& rgb4) {
  return 0xFF000000u | static_cast<uint32_t>(rgb4[0] & 15) * 17 << 16 | static_cast<uint32_t>(rgb4[1] & 15) * 17 << 8 |
         static_cast<uint32_t>(rgb4[2] & 15) * 17;
}

// Each store is atomic alone, not the set: a reader overlapping this call can see new colours with
// the old display start.
void copy_screen_state(const DisplayModel& d, ScreenState& state) {
  for (size_t i = 0; i < 16; ++i) state.palette[i].store(palette_argb(d.palette[i]), std::memory_order_relaxed);
  state.display_start.store(d.display_start, std::memory_order_relaxed);
  state.graphics_visible.store(d.graphics_visible, std::memory_order_relaxed);
}

void build_screen_frames(const DisplayModel& display, const ScreenState& state, ScreenFrames& out) {
  std::array<uint32_t, 16> colors;
  PaletteColours rgb{};
  for (size_t i = 0; i < 16; ++i) {
    colors[i] = state.palette[i].load(std::memory_order_relaxed);
    rgb[i] = {static_cast<uint8_t>(colors[i] >> 16), static_cast<uint8_t>(colors[i] >> 8), static_cast<uint8_t>(colors[i])};
  }
  // Every pair's mean once, then one look-up a pixel.
  const PairMeans means = pair_means(rgb);
  std::array<uint32_t, 256> mean_argb;
  for (size_t p = 0; p < 256; ++p)
    mean_argb[p] = 0xFF000000u | static_cast<uint32_t>(means[p][0]) << 16 | static_cast<uint32_t>(means[p][1]) << 8 |
                   means[p][2];
  // Screen line y shows video line (start + y) mod 400.
  const int start = state.display_start.load(std::memory_order_relaxed) % kScreenHeight;
  std::array<uint8_t, kScreenWidth> first, second;
  for (int y = 0; y < kScreenHeight; ++y) {
    const int line = (start + y) % kScreenHeight;
    video_line_indices(display, 0, line, first.data());
    video_line_indices(display, 1, line, second.data());
    const size_t row = static_cast<size_t>(y) * kScreenWidth;
    for (size_t x = 0; x < kScreenWidth; ++x) {
      out.page[0][row + x] = colors[first[x]];
      out.page[1][row + x] = colors[second[x]];
      // Both indices must stay below 16: 3 on page 0 and 10 on page 1 pick entry 3 * 16 + 10 = 58.
      out.mean[row + x] = mean_argb[first[x] * 16u + second[x]];
    }
  }
}

ScreenRect fit_screen(int width, int height, bool square_pixels) {
  // The shape to keep, as width : height.
  const int shape_w = square_pixels ? 16 : 4, shape_h = square_pixels ? 10 : 3;
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  int w = width, h = width * shape_h / shape_w;
  // Full width is tried first: 1920 x 1080 at 4:3 would need 1440 rows, so height decides and w
  // becomes 1440, leaving x at 240.
  if (h > height) {
    h = height;
    w = height * shape_w / shape_h;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace taviren::host
