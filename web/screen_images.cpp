// The screen's pages and their mean as RGBA.
#include "screen_images.h"

#include <cstddef>

namespace taviren::web {
namespace {

constexpr size_t kPixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;

// Palette indices of one page: pixel x of a line is bit 7 - x % 8 of its
// byte in plane k, as bit k of the index.
void page_indices(const DisplayModel& screen, int page, uint8_t* out) {
  const auto& planes = screen.planes[static_cast<size_t>(page)];
  for (int y = 0; y < kScreenHeight; ++y) {
    const size_t offset = static_cast<size_t>((screen.display_start + y) % kScreenHeight) * (kScreenWidth / 8);
    for (size_t b = 0; b < kScreenWidth / 8; ++b) {
      const unsigned p0 = planes[0][offset + b], p1 = planes[1][offset + b], p2 = planes[2][offset + b],
                     p3 = planes[3][offset + b];
      // Bit 7 is the leftmost pixel, so counting down writes left to right. Plane bits 1, 0, 1, 0
      // for planes 0 to 3 give index 5.
      for (int bit = 7; bit >= 0; --bit)
        *out++ = static_cast<uint8_t>(((p0 >> bit) & 1) | (((p1 >> bit) & 1) << 1) | (((p2 >> bit) & 1) << 2) |
                                      (((p3 >> bit) & 1) << 3));
    }
  }
}

}  // namespace

void draw_screen_images(const DisplayModel& screen, ScreenImages& images) {
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) images.colours[i][c] = static_cast<uint8_t>(screen.palette[i][c] * 17);
  // Every pair's mean once, then one look-up a pixel.
  std::array<std::array<uint8_t, 3>, 256> mean{};
  // The sum is taken as int, so 255 + 255 does not wrap; 255 and 238 give 246.
  for (size_t a = 0; a < 16; ++a)
    for (size_t b = 0; b < 16; ++b)
      for (size_t c = 0; c < 3; ++c)
        mean[a * 16 + b][c] = static_cast<uint8_t>((images.colours[a][c] + images.colours[b][c]) / 2);
  std::vector<uint8_t> first(kPixels), second(kPixels);
  page_indices(screen, 0, first.data());
  page_indices(screen, 1, second.data());
  // Sized before the loop takes pointers into the buffers. Old contents need no clearing, as the
  // loop writes all four bytes of each pixel.
  for (auto* image : {&images.pages[0], &images.pages[1], &images.mean}) image->resize(kPixels * 4);
  for (size_t i = 0; i < kPixels; ++i) {
    const auto& p = images.colours[first[i]];
    const auto& q = images.colours[second[i]];
    // Four planes keep an index below 16, so the pair stays within the 256 entries: 3 on the first
    // page and 5 on the second look up entry 53.
    const auto& m = mean[first[i] * 16u + second[i]];
    uint8_t* const out[] = {&images.pages[0][4 * i], &images.pages[1][4 * i], &images.mean[4 * i]};
    const std::array<uint8_t, 3>* const from[] = {&p, &q, &m};
    for (size_t k = 0; k < 3; ++k) {
      for (size_t c = 0; c < 3; ++c) out[k][c] = (*from[k])[c];
      out[k][3] = 255;
    }
  }
}

void black_screen_images(ScreenImages& images) {
  images.colours = {};
  for (auto* image : {&images.pages[0], &images.pages[1], &images.mean}) {
    // Unlike resize, assign also overwrites what an earlier picture left in the buffer.
    image->assign(kPixels * 4, 0);
    // Alpha is every fourth byte from 3 on; left at 0, the pixels would be transparent instead of
    // black.
    for (size_t i = 3; i < image->size(); i += 4) (*image)[i] = 255;
  }
}

}  // namespace taviren::web
