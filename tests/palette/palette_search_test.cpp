// The search's drawing and scoring against the viewer's own output, and its
// palette against the number of threads and the kernels.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "display/pair_codes.h"
#include "display/rgb_picture.h"
#include "driver/kernel_tables.h"
#include "palette/palette_search.h"
#include "palette/seen_score.h"
#include "support/jpeg_maker.h"
#include "support/kernel_levels.h"
#include "taviren/pair_screen.h"

namespace taviren {
namespace {

// Pixels lie row by row from the top, three interleaved bytes each, so pixel (x, y) starts at byte
// (y * width + x) * 3. The vector gets its full size first because the callback writes straight
// into it.
display::RgbPicture picture_of(int width, int height, void (*pixel)(int, int, uint8_t*)) {
  display::RgbPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width * height * 3))};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixel(x, y, &p.rgb[static_cast<size_t>((y * width + x) * 3)]);
  return p;
}

// Rows 0 to 39 are smooth vertical ramps; from row 40 on come hard vertical stripes, 7 pixels wide
// in red and 5 in blue. No value leaves a byte: at y = 39 red is 177 and blue 122. A picture of 40
// rows or fewer holds the ramps alone.
void soft_and_sharp(int x, int y, uint8_t* out) {
  out[0] = static_cast<uint8_t>(y < 40 ? 60 + 3 * y : (x / 7) % 2 ? 230 : 30);
  out[1] = static_cast<uint8_t>(y < 40 ? 90 + y : 120 + x % 50);
  out[2] = static_cast<uint8_t>(y < 40 ? 200 - 2 * y : (x / 5) % 3 * 80);
}

// A few colours spread over the grid, as a routine's palette might be.
Palette some_palette(int seed) {
  // The factors 7, 3 and 11 are odd, so over 16 entries each channel takes every multiple of 17
  // from 0 to 255 once, and no two entries are equal. The seed shifts red and blue but leaves
  // green as it is. With seed 0, entry 1 is (119, 136, 187).
  Palette p{};
  for (size_t i = 0; i < 16; ++i)
    p[i] = Rgb8{static_cast<uint8_t>(17 * ((i * 7 + static_cast<size_t>(seed)) % 16)),
                static_cast<uint8_t>(17 * ((i * 3 + 5) % 16)), static_cast<uint8_t>(17 * ((i * 11 + 2 * static_cast<size_t>(seed)) % 16))};
  return p;
}

// Plain arrays in the order red, green, blue: the form PairScreen::draw is given here, and one
// that EXPECT_EQ can compare.
std::array<std::array<uint8_t, 3>, 16> colours(const Palette& p) {
  std::array<std::array<uint8_t, 3>, 16> c{};
  for (size_t i = 0; i < 16; ++i) c[i] = {p[i].red, p[i].green, p[i].blue};
  return c;
}

struct Rule {
  int16_t error_limit;
  int16_t flicker_limit;
  int16_t reduction;
};

// The codes of every pixel are the pages of the displaying pass's output,
// the high member on the page of the line's parity, for every kernel.
TEST(PairCodes, AreThePagesOfTheStripOutput) {
  // Each limit is also tried at 0, and the error limit at 32767, the largest int16_t.
  const Rule rules[] = {{800, 250, 0}, {0, 250, 0}, {300, 0, 0}, {800, 2000, 1}, {32767, 400, 0}};
  const int sizes[][2] = {{1, 1}, {13, 37}, {640, 20}, {200, 130}};
  for (const auto& size : sizes) {
    const display::RgbPicture picture = picture_of(size[0], size[1], soft_and_sharp);
    const palette::ScoredPicture scored = palette::scored_picture(picture);
    for (const Rule& r : rules) {
      Options options;
      options.error_limit = r.error_limit;
      options.flicker_limit = r.flicker_limit;
      options.reduction_algorithm = r.reduction;
      PairScreen screen(options);
      // The pages are read only after a successful draw. Four of the rules give seed 0 and 32767
      // gives 2; the code tables below must be made from the same seed, or the two sides would
      // draw with different palettes.
      ASSERT_TRUE(screen.draw(picture.rgb.data(), picture.width, picture.height, colours(some_palette(r.error_limit % 5))));
      std::vector<KernelLevel> levels = test::fast_levels_here();
      // The plain level is added by hand, so the loop has work even if the list of fast levels is
      // empty.
      levels.push_back(KernelLevel::plain);
      for (const KernelLevel level : levels) {
        SCOPED_TRACE(testing::Message() << size[0] << "x" << size[1] << " -e" << r.error_limit << " -w" << r.flicker_limit
                                        << " -s" << r.reduction << " " << test::level_name(level));
        const KernelTable kernels = kernel_table(level);
        // The order changes here: PairCodeRule takes the flicker limit first, Rule the error
        // limit. The first rule, {800, 250, 0}, becomes {250, 800, false}.
        const display::PairCodeRule rule{r.flicker_limit, r.error_limit, r.reduction != 0};
        display::PairCodeTables tables;
        display::make_pair_code_tables(some_palette(r.error_limit % 5), rule, kernels.display, tables);
        // Zeroed anew for each level, so that no kernel starts from what another left behind.
        ErrorLines lines{};
        std::vector<uint8_t> codes(static_cast<size_t>(picture.width * picture.height));
        display::draw_pair_codes(tables, rule, kernels.display, scored.samples.data(), picture.width, picture.height, lines,
                                 codes.data());
        for (int y = 0; y < picture.height; ++y) {
          for (int x = 0; x < picture.width; ++x) {
            const size_t k = static_cast<size_t>(y * picture.width + x);
            const int high = codes[k] >> 4, low = codes[k] & 15;
            // On row 5 a code of 0xA3 must give 10 on page 1 and 3 on page 0; on row 4 the pages
            // change places.
            ASSERT_EQ(screen.page(y % 2)[k], high) << x << "," << y;
            ASSERT_EQ(screen.page(1 - y % 2)[k], low) << x << "," << y;
          }
        }
      }
    }
  }
}

// The score in whole numbers is the blurred PSNR and the flicker worked out
// directly in floating point.
TEST(SeenScore, IsTheBlurredPsnrAndTheFlicker) {
  const display::RgbPicture picture = picture_of(9, 7, soft_and_sharp);
  const palette::ScoredPicture scored = palette::scored_picture(picture);
  const Palette palette = some_palette(3);
  std::vector<uint8_t> pairs(63);
  // 37 is odd, so the 63 codes all differ. They include pairs of equal members, such as k = 0,
  // which add no flicker, and mixed ones: k = 7 gives 259 % 256 = 3, entries 0 and 3.
  for (size_t k = 0; k < pairs.size(); ++k) pairs[k] = static_cast<uint8_t>((k * 37) % 256);
  palette::ScoreWork work;
  const palette::Seen seen = palette::score_pairs(scored, pairs.data(), palette, work);

  // Positions outside the picture repeat the nearest edge pixel, so each window has nine terms.
  // For the corner (0, 0), that pixel is counted four times.
  const auto at = [](int v, int n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
  double squares = 0, flicker = 0;
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 9; ++x) {
      for (int c = 0; c < 3; ++c) {
        double shown = 0, wanted = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const size_t k = static_cast<size_t>(at(y + dy, 7) * 9 + at(x + dx, 9));
            const Rgb8& a = palette[pairs[k] >> 4];
            const Rgb8& b = palette[pairs[k] & 15];
            const int ca[] = {a.red, a.green, a.blue}, cb[] = {b.red, b.green, b.blue};
            // A pair is seen as the mean of its two members.
            shown += (ca[c] + cb[c]) / 2.0;
            wanted += picture.rgb[3 * k + static_cast<size_t>(c)];
          }
        // Evaluated left to right, this is the square of the difference between the two window
        // means: sums 18 apart give 18 / 9 * 18 / 9 = 4.
        squares += (shown - wanted) / 9 * (shown - wanted) / 9;
      }
      const size_t k = static_cast<size_t>(y * 9 + x);
      const Rgb8& a = palette[pairs[k] >> 4];
      const Rgb8& b = palette[pairs[k] & 15];
      // The absolute value is taken after the weighted sum, so opposite differences in two
      // channels can cancel.
      flicker += std::abs(0.299 * (a.red - b.red) + 0.587 * (a.green - b.green) + 0.114 * (a.blue - b.blue));
    }
  }
  // The squares are averaged over 3 channels of 63 pixels, the flicker over the pixels alone.
  EXPECT_NEAR(seen.psnr, 10 * std::log10(255.0 * 255.0 / (squares / (3 * 63))), 1e-9);
  EXPECT_NEAR(seen.flicker, flicker / 63, 1e-9);
}

// The same palette whatever the threads and the kernels: the candidates are
// judged in one order, and every kernel draws the same pages.
TEST(PaletteSearch, GivesOnePaletteForAnyThreadsAndKernels) {
  const display::RgbPicture picture = picture_of(320, 200, test::grainy_pixel);
  // Entry k stands for routine k + 1, since best_routine counts from 1.
  std::array<Palette, 6> routines{};
  for (size_t k = 0; k < 6; ++k) routines[k] = some_palette(static_cast<int>(k));
  const KernelTable best = best_kernel_table();
  const display::PairCodeRule rule{250, 800, false};
  const palette::SearchResult one = palette::search_palette({picture, routines, 5, rule, best.display, 1, nullptr});
  // Guards the comparisons below: a search that stopped after scoring its six starting palettes
  // would agree with itself trivially.
  EXPECT_GT(one.evaluations, 100);
  EXPECT_GE(one.seen.psnr, one.routines[static_cast<size_t>(one.best_routine - 1)].psnr);
  for (const int threads : {2, 3, 8}) {
    const palette::SearchResult many = palette::search_palette({picture, routines, 5, rule, best.display, threads, nullptr});
    EXPECT_EQ(colours(many.palette), colours(one.palette)) << threads;
    // Equal counts show that more threads do not lead to more or fewer candidates being judged,
    // which an equal palette alone would not.
    EXPECT_EQ(many.evaluations, one.evaluations) << threads;
  }
  const KernelTable plain = kernel_table(KernelLevel::plain);
  const palette::SearchResult slow = palette::search_palette({picture, routines, 5, rule, plain.display, 2, nullptr});
  EXPECT_EQ(colours(slow.palette), colours(one.palette));
}

}  // namespace
}  // namespace taviren
