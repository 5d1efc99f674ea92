// The graphics screen as pixels for a presenter: each page as the screen
// shows it (palette applied, display start applied), and their mean, which
// is what the eye sees while the pages alternate. Also where the screen goes
// in a window of any size.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "taviren/screen.h"

namespace taviren::host {

// 0xAARRGGBB of a hardware palette entry: the 4-bit components times 17.
uint32_t palette_argb(const std::array<uint8_t, 3>& rgb4);

// What a presenter's thread may read of the model besides video memory: the
// main flow keeps this copy up to date through the display observer.
struct ScreenState {
  std::array<std::atomic<uint32_t>, 16> palette;  // palette_argb of each entry
  std::atomic<int> display_start;                 // video line at the top
  std::atomic<bool> graphics_visible;
};

// Copies the palette, display start and visibility from the model into
// state (main thread).
void copy_screen_state(const DisplayModel& display, ScreenState& state);

// 640 x 400 pixels of 0xAARRGGBB, rows top to bottom.
using ScreenPixels = std::array<uint32_t, kScreenWidth * kScreenHeight>;

struct ScreenFrames {
  std::array<ScreenPixels, 2> page;  // each page as the screen shows it
  ScreenPixels mean;  // per component the truncated mean, as --screen writes it
};

// Builds the frames from the model's video memory and state. Video memory
// is read through std::atomic_ref, so this is safe on another thread while
// the main flow draws.
void build_screen_frames(const DisplayModel& display, const ScreenState& state, ScreenFrames& out);

// Where the 640 x 400 screen goes in an area of width x height pixels:
// as large as fits, centred, in the 4:3 shape of the monitor (a pixel 1.2
// times as tall as wide) or with square pixels (16:10).
struct ScreenRect {
  int x, y, w, h;
};
ScreenRect fit_screen(int width, int height, bool square_pixels);

}  // namespace taviren::host
