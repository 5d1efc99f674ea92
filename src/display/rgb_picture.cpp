/*
 * Shrinks a picture by averaging square blocks of its pixels, and finds the smallest block size
 * that makes a picture fit the screen.
 */
#include "display/rgb_picture.h"

#include "taviren/screen.h"

namespace taviren::display {

RgbPicture reduced(const RgbPicture& p, int32_t factor) {
  RgbPicture out;
  out.width = (p.width + factor - 1) / factor;
  out.height = (p.height + factor - 1) / factor;
  out.rgb.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 3);
  for (int32_t y = 0; y < out.height; ++y) {
    for (int32_t x = 0; x < out.width; ++x) {
      int32_t sum[3] = {0, 0, 0};
      int32_t n = 0;
      for (int32_t dy = 0; dy < factor && y * factor + dy < p.height; ++dy) {
        for (int32_t dx = 0; dx < factor && x * factor + dx < p.width; ++dx) {
          const uint8_t* s = &p.rgb[(static_cast<size_t>(y * factor + dy) * static_cast<size_t>(p.width) +
                                     static_cast<size_t>(x * factor + dx)) * 3];
          for (size_t c = 0; c < 3; ++c) sum[c] += s[c];
          ++n;
        }
      }
      uint8_t* d = &out.rgb[(static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)) * 3];
      // Adding n / 2 rounds to nearest: a sum of 10 over 4 pixels gives 3. Since the output size
      // is rounded up, an edge square may be partial but still holds a pixel, so n is at least 1.
      for (size_t c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

// For 1280 x 960, factor 2 leaves 480 lines, still too many; factor 3 gives 427 x 320.
int32_t screen_factor(int32_t width, int32_t height) {
  int32_t f = 1;
  while ((width + f - 1) / f > kScreenWidth || (height + f - 1) / f > kScreenHeight) ++f;
  return f;
}

}  // namespace taviren::display
