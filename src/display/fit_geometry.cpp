// The shown size of a fitted picture.
#include "display/fit_geometry.h"

#include "display/display_model.h"

namespace taviren::display {
namespace {

// n / d rounded to nearest, halves up; n >= 0, d > 0.
int32_t rounded(int64_t n, int64_t d) { return static_cast<int32_t>((2 * n + d) / (2 * d)); }

int32_t at_least_one(int32_t v) { return v < 1 ? 1 : v; }

}  // namespace

// A shown picture dw x dh keeps the shape of w x h when dw / dh = 6/5 * w / h.
// It takes the screen's whole height while that leaves it at most 640 wide
// (3w <= 4h), the whole width otherwise.
FittedSize fitted_size(int32_t w, int32_t h, bool grow) {
  if (w < 1) w = 1;
  if (h < 1) h = 1;
  const int64_t W = w;
  const int64_t H = h;
  FittedSize s{};
  if (3 * W <= 4 * H) {
    s = {rounded(kScreenHeight * 6 * W, 5 * H), kScreenHeight};
  } else {
    s = {kScreenWidth, rounded(int64_t{kScreenWidth} * 5 * H, 6 * W)};
  }
  if (!grow && s.height > h) s = {rounded(6 * W, 5), h};
  if (s.width > kScreenWidth) s.width = kScreenWidth;
  if (s.height > kScreenHeight) s.height = kScreenHeight;
  return {at_least_one(s.width), at_least_one(s.height)};
}

ScreenPlace centred_place(FittedSize shown) {
  const int32_t left = shown.width < kScreenWidth ? (kScreenWidth - shown.width) / 16 * 8 : 0;
  const int32_t top = shown.height < kScreenHeight ? (kScreenHeight - shown.height) / 2 : 0;
  return {left, top};
}

}  // namespace taviren::display
