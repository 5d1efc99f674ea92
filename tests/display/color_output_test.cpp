// The colour output's rules one at a time: the error limit, -s, the partial
// last byte, wide pictures, scrolling, the first error line and the last
// half-size line.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/color_output.h"
#include "display/display_model.h"
#include "display/grey_output.h"
#include "display/picture_setup.h"
#include "strip_fixture.h"
#include "support/every_table.h"
#include "support/display_stage.h"

namespace taviren::display {
namespace {

using test::draw_picture;
using test::video_pixel;

// A picture on the grey ramp with -w0: only pure greys are usable, so 17k
// for k = 0..8 draws entry k on both pages and leaves no error. (Above 8 the
// cell's lowest corner lies as near to entry k - 1, which wins the tie: 153
// is in cell 9, at 16 * 9 = 144, and 136 >> 3 = 17 and 153 >> 3 = 19 are
// both 1 from 2 * 9.)
void start_pure_grey(test::DisplayStage& run, int16_t mode, int16_t width, int16_t height, int16_t vmax) {
  test::start_picture(run, mode, width, height, vmax);
  test::set_grey_ramp(run);
  run.settings.flicker_limit = 0;
  run.settings.clear_mode = 0;
  setup_picture_display(run.pair_display, run.strip_input());
  test::fill_pattern(run);
}

struct LimitCase {
  int16_t error_limit;
  int16_t algorithm;
  ErrorEntry incoming;
  int code;
  ErrorEntry below;  // what the pixel leaves in the next line's entry 0
};

TEST(ColorOutputTest, AnErrorPastTheLimitInOneComponentBlocksAllThree) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    // Usable: black, grey 102 (code 0x11) and (204, 102, 102) (code 0x22).
    // The pixel is (100, 100, 100): on its own it draws grey 102 and leaves
    // -2 per component; with (+100, +10, +10) added it reaches (200, 110, 110),
    // nearest to (204, 102, 102).
    const LimitCase cases[] = {
        {800, 0, {801, 80, 80}, 0x11, {-6, -6, -6}},
        {800, 0, {80, 80, -801}, 0x11, {-6, -6, -6}},
        {800, 0, {-801, 0, 0}, 0x11, {-6, -6, -6}},
        {800, 0, {800, 80, 80}, 0x22, {-12, 24, 24}},
        // -s1: the same pair, the error measured from the decoded sample.
        {800, 1, {800, 80, 80}, 0x22, {-312, -6, -6}},
        {800, 1, {801, 80, 80}, 0x11, {-6, -6, -6}},
        // -e0 lets only a zero error through.
        {0, 0, {0, 0, 8}, 0x11, {-6, -6, -6}},
        {8, 0, {0, 0, 8}, 0x11, {-6, -6, -3}},
    };
    for (const LimitCase& c : cases) {
      test::start_picture(run, 0, 1, 1, 1);
      run.pair_display.palette.fill(Rgb8{0, 0, 0});
      run.pair_display.palette[1] = Rgb8{102, 102, 102};
      run.pair_display.palette[2] = Rgb8{204, 102, 102};
      run.settings.flicker_limit = 0;
      run.settings.error_limit = c.error_limit;
      run.settings.reduction_algorithm = c.algorithm;
      setup_picture_display(run.pair_display, run.strip_input());
      run.pair_display.error_lines.b[0] = c.incoming;  // line 0 reads error line B
      draw_picture(run, output_strip_color, [](int, int, int) { return 100; }, 3);

      SCOPED_TRACE(testing::Message() << "-e" << c.error_limit << " -s" << c.algorithm << " incoming " << c.incoming.red
                                      << "," << c.incoming.green << "," << c.incoming.blue);
      const int x = 8 * run.pair_display.center_offset;
      EXPECT_EQ(video_pixel(run, 0, x, 0), c.code >> 4);
      EXPECT_EQ(video_pixel(run, 1, x, 0), c.code & 15);
      const ErrorEntry& below = run.pair_display.error_lines.a[0];
      EXPECT_EQ(below.red, c.below.red);
      EXPECT_EQ(below.green, c.below.green);
      EXPECT_EQ(below.blue, c.below.blue);
      // 2/8 below right, 3/8 to the right (onto the entry past the line's end).
      EXPECT_EQ(run.pair_display.error_lines.a[1].blue, c.below.blue / 3 * 2);
      EXPECT_EQ(run.pair_display.error_lines.b[1].green, c.below.green);
    }
  });
}

TEST(ColorOutputTest, AnyNonZeroAlgorithmMeasuresTheErrorTheSameWay) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    auto pages_for = [&run](int16_t algorithm) -> std::vector<uint8_t> {
      test::start_picture(run, 0, 45, 20, 1);
      test::set_grey_ramp(run);
      run.settings.reduction_algorithm = algorithm;
      setup_picture_display(run.pair_display, run.strip_input());
      draw_picture(run, output_strip_color, [](int c, int x, int y) { return (x * 11 + y * 7 + c * 5) % 250; }, 3);
      const auto& planes = run.pair_display.display.planes;
      return std::vector<uint8_t>(&planes[0][0][0], &planes[0][0][0] + sizeof planes);
    };
    const auto s1 = pages_for(1);
    const auto s2 = pages_for(2);
    const auto s0 = pages_for(0);
    EXPECT_TRUE(s1 == s2);
    EXPECT_FALSE(s1 == s0);
  });
}

TEST(ColorOutputTest, TheLastByteOfALineIsPaddedWithIndexZeroAndNothingBeyondIsTouched) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    start_pure_grey(run, 0, 3, 1, 1);
    draw_picture(run, output_strip_color, [](int, int, int) { return 7 * 17; }, 3);
    ASSERT_EQ(run.pair_display.center_offset, 39);  // (640 - 3) / 16
    for (int page = 0; page < 2; ++page) {
      for (int plane = 0; plane < 4; ++plane) {
        EXPECT_EQ(test::plane_byte(run, page, plane, 39), plane < 3 ? 0xE0 : 0x00);  // entry 7 = 0111b
        EXPECT_EQ(test::plane_byte(run, page, plane, 38), test::pattern_byte(page, plane, 38));
        EXPECT_EQ(test::plane_byte(run, page, plane, 40), test::pattern_byte(page, plane, 40));
        EXPECT_EQ(test::plane_byte(run, page, plane, 80 + 39), test::pattern_byte(page, plane, 80 + 39));
      }
    }
  });
}

TEST(ColorOutputTest, AWidePictureShows640ColumnsFromTheLeftOffset) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    test::start_picture(run, 0, 700, 1, 1);
    test::set_grey_ramp(run);
    run.settings.flicker_limit = 0;
    run.settings.left_offset = -1;  // the right-hand end: columns 60..699
    setup_picture_display(run.pair_display, run.strip_input());
    ASSERT_EQ(run.settings.left_offset, 60);
    draw_picture(run, output_strip_color, [](int, int x, int) { return 17 * (x % 8); }, 3);
    for (int page = 0; page < 2; ++page) {
      EXPECT_EQ(video_pixel(run, page, 0, 0), 60 % 8);
      EXPECT_EQ(video_pixel(run, page, 1, 0), 61 % 8);
      EXPECT_EQ(video_pixel(run, page, 639, 0), 699 % 8);
    }
  });
}

struct ScrollCase {
  test::StripOutput output;
  int16_t mode;
  int16_t width;
  int16_t height;
  test::Layout layout;
  int lines;  // output lines of the picture
};

TEST(ColorOutputTest, FromLine400OnEveryLineScrollsToTheBottom) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    using test::Layout;
    const ScrollCase cases[] = {
        {output_strip_color, 0, 16, 400, Layout::full, 400},
        {output_strip_color, 0, 16, 401, Layout::full, 401},
        {output_strip_color_half, 2, 32, 800, Layout::full, 400},
        {output_strip_color_half, 2, 32, 801, Layout::full, 401},
        {output_strip_mono, 1, 16, 401, Layout::full, 401},
        {output_strip_mono_half, 2, 32, 803, Layout::full, 402},
        {output_strip_eighth, 8, 64, 3200, Layout::eighth, 400},
        {output_strip_eighth, 8, 64, 3201, Layout::eighth, 401},
    };
    for (const ScrollCase& c : cases) {
      start_pure_grey(run, c.mode, c.width, c.height, 1);
      const bool half = c.output == output_strip_color_half || c.output == output_strip_mono_half;
      // Output line n is drawn in entry n % 7 + 1 on both pages.
      const auto level_of_line = [half](int, int, int y) { return 17 * ((half ? y / 2 : y) % 7 + 1); };
      draw_picture(run, c.output, level_of_line, c.output == output_strip_color || c.output == output_strip_color_half ? 3 : 1,
                   c.layout);
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", height " << c.height);
      const int first_shown = c.lines > 400 ? c.lines - 400 : 0;
      EXPECT_EQ(run.pair_display.display.display_start, first_shown);
      const int x = 8 * run.pair_display.center_offset;
      for (int page = 0; page < 2; ++page) {
        EXPECT_EQ(screen_pixel(run.pair_display.display, page, x, 0), first_shown % 7 + 1);
        EXPECT_EQ(screen_pixel(run.pair_display.display, page, x, 399), (first_shown + 399) % 7 + 1);
      }
    }
  });
}

TEST(ColorOutputTest, TheFirstLineReadsErrorLineB) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    start_pure_grey(run, 0, 1, 2, 1);
    for (ErrorEntry& e : run.pair_display.error_lines.a) e = ErrorEntry{400, 400, 400};
    draw_picture(run, output_strip_color, [](int, int, int) { return 100; }, 3);
    // Line 0 from B (zero): 100 shows grey 102 and hands 3 * -2 down through A.
    EXPECT_EQ(video_pixel(run, 0, 8 * run.pair_display.center_offset, 0), 6);
    EXPECT_EQ(video_pixel(run, 1, 8 * run.pair_display.center_offset, 0), 6);
    // Line 1 then reads the -6 (-1 after >> 3): 99 is still in cell 6.
    EXPECT_EQ(video_pixel(run, 0, 8 * run.pair_display.center_offset, 1), 6);
    EXPECT_EQ(run.pair_display.error_lines.b[0].red, 3 * (99 - 102));
  });
}

TEST(ColorOutputTest, TheLastHalfSizeLineOfAnOddHeightTakesTheRowBelowThePicture) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    // Height 3: output line 1 is the mean of picture row 2 (0) and row 3, a
    // row that only fills the MCU row (136): 68, entry 4.
    start_pure_grey(run, 2, 2, 3, 1);
    draw_picture(run, output_strip_color_half, [](int, int, int y) { return y == 3 ? 136 : 0; }, 3);
    const int x = 8 * run.pair_display.center_offset;
    ASSERT_EQ(run.pair_display.center_offset, 39);  // displayed width (2 + 1) / 2 = 1
    EXPECT_EQ(video_pixel(run, 0, x, 0), 0);
    EXPECT_EQ(video_pixel(run, 0, x, 1), 4);
    EXPECT_EQ(video_pixel(run, 1, x, 1), 4);
    EXPECT_EQ(test::plane_byte(run, 0, 0, 2 * 80 + 39), test::pattern_byte(0, 0, 2 * 80 + 39));
  });
}

}  // namespace
}  // namespace taviren::display
