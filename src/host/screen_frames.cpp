// Video memory to pixels, and the placement of the screen in a window.
#include "host/screen_frames.h"

namespace taviren::host {
namespace {

// Nothing here names the run's state (taviren::g): the window's module has
// this file too, and gets the model from the binary.
uint8_t video_byte(const DisplayModel& display, int page, int plane, int offset) {
  // Written by the main flow with relaxed atomic stores; see display_model.
  // (std::atomic_ref takes no const object; the model itself is not const.)
  auto& byte = const_cast<uint8_t&>(
      display.planes[static_cast<size_t>(page)][static_cast<size_t>(plane)][static_cast<size_t>(offset)]);
  return std::atomic_ref<uint8_t>(byte).load(std::memory_order_relaxed);
}

// Byte b of a plane spread over 8 bytes, one a pixel, leftmost pixel (bit 7)
// in the lowest byte: 0x81 -> 0x01000000'00000001. Or-ing the four planes'
// spreads, shifted by the plane's bit, gives eight palette indices at once.
struct SpreadTable {
  std::array<uint64_t, 256> of;
  constexpr SpreadTable() : of() {
    for (unsigned b = 0; b < 256; ++b)
      for (unsigned k = 0; k < 8; ++k) of[b] |= static_cast<uint64_t>((b >> (7 - k)) & 1) << (8 * k);
  }
};
constexpr SpreadTable spread;

// One page, screen line after screen line: screen line y shows video line
// (start + y) mod 400. Byte x/8 of the four planes holds 8 pixels, the most
// significant bit leftmost; plane k gives bit k of the palette index.
void build_page(const DisplayModel& display, int page, int start, const std::array<uint32_t, 16>& colors,
                ScreenPixels& out) {
  for (int y = 0; y < kScreenHeight; ++y) {
    const int line = (start + y) % kScreenHeight;
    uint32_t* pixel = out.data() + y * kScreenWidth;
    for (int xb = 0; xb < kScreenWidth / 8; ++xb) {
      const int offset = line * 80 + xb;
      const uint64_t indices =
          spread.of[video_byte(display, page, 0, offset)] | spread.of[video_byte(display, page, 1, offset)] << 1 |
          spread.of[video_byte(display, page, 2, offset)] << 2 | spread.of[video_byte(display, page, 3, offset)] << 3;
      for (int k = 0; k < 8; ++k) *pixel++ = colors[(indices >> (8 * k)) & 15];
    }
  }
}

}  // namespace

uint32_t palette_argb(const std::array<uint8_t, 3>& rgb4) {
  return 0xFF000000u | static_cast<uint32_t>(rgb4[0] & 15) * 17 << 16 | static_cast<uint32_t>(rgb4[1] & 15) * 17 << 8 |
         static_cast<uint32_t>(rgb4[2] & 15) * 17;
}

void copy_screen_state(const DisplayModel& d, ScreenState& state) {
  for (size_t i = 0; i < 16; ++i) state.palette[i].store(palette_argb(d.palette[i]), std::memory_order_relaxed);
  state.display_start.store(d.display_start, std::memory_order_relaxed);
  state.graphics_visible.store(d.graphics_visible, std::memory_order_relaxed);
}

void build_screen_frames(const DisplayModel& display, const ScreenState& state, ScreenFrames& out) {
  std::array<uint32_t, 16> colors;
  for (size_t i = 0; i < 16; ++i) colors[i] = state.palette[i].load(std::memory_order_relaxed);
  const int start = state.display_start.load(std::memory_order_relaxed) % kScreenHeight;
  build_page(display, 0, start, colors, out.page[0]);
  build_page(display, 1, start, colors, out.page[1]);
  // The truncated mean of each component, all three at once: halve both
  // (dropping the low bits), add, and add back the 1 that two odd halves
  // lose. 0x0F + 0x10 -> 0x07 + 0x08 + 0 = 0x0F; 0x11 + 0x33 -> 0x08 + 0x19 + 1 = 0x22.
  for (size_t i = 0; i < out.mean.size(); ++i) {
    const uint32_t a = out.page[0][i], b = out.page[1][i];
    out.mean[i] = 0xFF000000u | (((a & 0xFEFEFEu) >> 1) + ((b & 0xFEFEFEu) >> 1) + (a & b & 0x010101u));
  }
}

ScreenRect fit_screen(int width, int height, bool square_pixels) {
  // The shape to keep, as width : height.
  const int shape_w = square_pixels ? 16 : 4, shape_h = square_pixels ? 10 : 3;
  if (width <= 0 || height <= 0) return {0, 0, 0, 0};
  int w = width, h = width * shape_h / shape_w;
  if (h > height) {
    h = height;
    w = height * shape_w / shape_h;
  }
  return {(width - w) / 2, (height - h) / 2, w, h};
}

}  // namespace taviren::host
