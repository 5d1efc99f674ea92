/*
 * Averages squares of source pixels into kept ones while the strips arrive. begin_keeping comes
 * first, since it sets the factor and sizes both the kept rows and the sums. keep_color_rows then
 * adds source rows into the single line of sums, and finish_row turns that line into a kept row
 * and zeroes it for the next.
 */
#include "display/kept_picture.h"

#include "display/fit_scaler.h"
#include "display/line_writer.h"
#include "display/pair_display.h"

namespace taviren::display {
namespace {

// Ends kept row `row`: every pixel the rounded mean of the sums it holds,
// of `rows` source rows (the last kept row may have fewer).
void finish_row(KeptPicture& k, int32_t row, int32_t rows, int32_t source_width) {
  const int32_t f = k.factor;
  for (int32_t x = 0; x < k.picture.width; ++x) {
    // The last square may be cut off at the right edge: 1000 columns at factor 3 give 334 kept
    // pixels, the last covering 1000 - 999 = 1.
    const int32_t cols = (x + 1) * f <= source_width ? f : source_width - x * f;
    const auto n = static_cast<uint32_t>(cols * rows);
    uint32_t* s = &k.sums[3 * static_cast<size_t>(x)];
    uint8_t* out = &k.picture.rgb[(static_cast<size_t>(row) * static_cast<size_t>(k.picture.width) + static_cast<size_t>(x)) * 3];
    for (size_t c = 0; c < 3; ++c) {
      out[c] = static_cast<uint8_t>((s[c] + n / 2) / n);
      s[c] = 0;
    }
  }
}

}  // namespace

void begin_keeping(PairDisplay& run, const StripInput& picture) {
  KeptPicture& k = run.kept;
  const int32_t w = picture.image_width;
  const int32_t h = picture.image_height;
  k = KeptPicture{};
  k.factor = screen_factor(w, h);
  k.picture.width = (w + k.factor - 1) / k.factor;
  k.picture.height = (h + k.factor - 1) / k.factor;
  k.picture.rgb.assign(3 * static_cast<size_t>(k.picture.width) * static_cast<size_t>(k.picture.height), 0);
  k.sums.assign(3 * static_cast<size_t>(k.picture.width), 0);
}

void keep_color_rows(PairDisplay& run, const StripInput& strip, int32_t y0) {
  KeptPicture& k = run.kept;
  const int32_t w = strip.image_width;
  const int32_t h = strip.image_height;
  const int32_t f = k.factor;
  const int32_t rows = strip_picture_rows(strip, y0);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = y0 + i;
    // Rows count only in unbroken order, so one that comes again is not added twice.
    if (y != k.next_row || y / f >= k.picture.height) continue;
    const auto r = static_cast<size_t>(i);
    const uint8_t* red = (*strip.rows)[0][r];
    const uint8_t* green = (*strip.rows)[1][r];
    const uint8_t* blue = (*strip.rows)[2][r];
    for (int32_t x = 0; x < w; ++x) {
      uint32_t* s = &k.sums[3 * static_cast<size_t>(x / f)];
      s[0] += red[x];
      s[1] += green[x];
      s[2] += blue[x];
    }
    ++k.next_row;
    // At the picture's end a short square closes early: with h = 10 and f = 4, y = 9 ends kept row
    // 2 with 2 rows.
    if ((y + 1) % f == 0 || y + 1 == h) finish_row(k, y / f, y % f + 1, w);
  }
}

}  // namespace taviren::display
