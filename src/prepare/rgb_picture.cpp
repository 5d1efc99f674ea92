/*
 * Shrinks a picture by a whole factor of at least 1, averaging each colour on its own.
 */
#include "prepare/rgb_picture.h"

namespace taviren::prepare {

RgbPicture reduced(const RgbPicture& p, int factor) {
  RgbPicture out;
  // Rounded up, so that no edge pixel is lost: width 10 at factor 4 gives 3 columns, the last
  // averaging 2 source columns.
  out.width = (p.width + factor - 1) / factor;
  out.height = (p.height + factor - 1) / factor;
  out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sum[3] = {0, 0, 0};
      int n = 0;
      for (int dy = 0; dy < factor && y * factor + dy < p.height; ++dy) {
        for (int dx = 0; dx < factor && x * factor + dx < p.width; ++dx) {
          const uint8_t* s = &p.rgb[(static_cast<size_t>(y * factor + dy) * p.width + x * factor + dx) * 3];
          for (int c = 0; c < 3; ++c) sum[c] += s[c];
          ++n;
        }
      }
      uint8_t* d = &out.rgb[(static_cast<size_t>(y) * out.width + x) * 3];
      // Adding n / 2 rounds to nearest; n counts only the pixels inside the picture.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>((sum[c] + n / 2) / n);
    }
  }
  return out;
}

}  // namespace taviren::prepare
