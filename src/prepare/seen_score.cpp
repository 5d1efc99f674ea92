/*
 * Compares the sum of two pages with a picture, both blurred and both kept as whole numbers at 18
 * times their real size, so no rounding enters before the final division. The picture's side is
 * computed once in the constructor and only read afterwards, so that many candidates can be scored
 * against it.
 */
#include "prepare/seen_score.h"

#include <cmath>
#include <cstdlib>

namespace taviren::prepare {

// Sums along the rows first, then down the columns, which takes two passes of three terms instead
// of nine terms per pixel. A row 1 2 4 gives 4 7 10, the edge values counting twice.
void box_sums(const int32_t* in, int w, int h, int32_t* out) {
  std::vector<int32_t> rows(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const int32_t* r = in + static_cast<size_t>(y) * w;
    int32_t* o = rows.data() + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) o[x] = r[x > 0 ? x - 1 : 0] + r[x] + r[x + 1 < w ? x + 1 : w - 1];
  }
  for (int y = 0; y < h; ++y) {
    const int32_t* up = rows.data() + static_cast<size_t>(y > 0 ? y - 1 : 0) * w;
    const int32_t* mid = rows.data() + static_cast<size_t>(y) * w;
    const int32_t* down = rows.data() + static_cast<size_t>(y + 1 < h ? y + 1 : h - 1) * w;
    int32_t* o = out + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) o[x] = up[x] + mid[x] + down[x];
  }
}

SeenScorer::SeenScorer(const RgbPicture& p) : width_(p.width), height_(p.height) {
  const size_t n = static_cast<size_t>(width_) * height_;
  target_.resize(3 * n);
  std::vector<int32_t> plane(n);
  for (size_t c = 0; c < 3; ++c) {
    for (size_t i = 0; i < n; ++i) plane[i] = 2 * p.rgb[3 * i + c];
    box_sums(plane.data(), width_, height_, target_.data() + c * n);
  }
}

Seen SeenScorer::score(const uint8_t* page0, const uint8_t* page1, const Palette16& palette) const {
  const size_t n = static_cast<size_t>(width_) * height_;
  std::vector<int32_t> plane(n), blurred(n);
  double squares = 0;
  for (size_t c = 0; c < 3; ++c) {
    // Page bytes index the palette unchecked and must be 0 to 15.
    for (size_t i = 0; i < n; ++i) plane[i] = palette[page0[i]][c] + palette[page1[i]][c];
    box_sums(plane.data(), width_, height_, blurred.data());
    const int32_t* t = target_.data() + c * n;
    for (size_t i = 0; i < n; ++i) {
      const double d = blurred[i] - t[i];
      squares += d * d;
    }
  }
  Seen s;
  // Undoes the scale, squared, and averages over three colours: a difference of 18 everywhere is
  // an error of 1, about 48.1 dB.
  const double mse = squares / (18.0 * 18.0) / (3.0 * static_cast<double>(n));
  // An exact match would divide by zero, so it gets a fixed 99.
  s.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
  // Luminance of each palette colour, then of each pixel's two members.
  double luma[16];
  for (size_t i = 0; i < 16; ++i) luma[i] = 0.299 * palette[i][0] + 0.587 * palette[i][1] + 0.114 * palette[i][2];
  double flicker = 0;
  // Taken per pixel without the blur: black against white everywhere gives 255, equal pages 0.
  for (size_t i = 0; i < n; ++i) flicker += std::fabs(luma[page0[i]] - luma[page1[i]]);
  s.flicker = flicker / static_cast<double>(n);
  return s;
}

}  // namespace taviren::prepare
