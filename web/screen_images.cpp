// The screen's pages and their mean as RGBA.
#include "screen_images.h"

#include <cstddef>

#include "taviren/screen_pixels.h"

namespace taviren::web {
namespace {

constexpr size_t kPixels = static_cast<size_t>(kScreenWidth) * kScreenHeight;

}  // namespace

// Works in palette indices first, one byte per pixel for each page, and turns them into colours
// only in the final loop, so both pages and the mean come from the same palette.
void draw_screen_images(const DisplayModel& screen, ScreenImages& images) {
  images.colours = palette_colours(screen.palette);
  const PairMeans mean = pair_means(images.colours);
  std::vector<uint8_t> first(kPixels), second(kPixels);
  screen_indices(screen, 0, first.data());
  screen_indices(screen, 1, second.data());
  for (auto* image : {&images.pages[0], &images.pages[1], &images.mean}) image->resize(kPixels * 4);
  for (size_t i = 0; i < kPixels; ++i) {
    const auto& p = images.colours[first[i]];
    const auto& q = images.colours[second[i]];
    // The pair's first index is the high digit in base 16: indices 3 and 10 give entry 58. This
    // needs both below 16.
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
    // Unlike resize, assign also overwrites pixels left from an earlier picture; the loop then
    // makes each pixel opaque through its fourth byte.
    image->assign(kPixels * 4, 0);
    for (size_t i = 3; i < image->size(); i += 4) (*image)[i] = 255;
  }
}

}  // namespace taviren::web
