// The grey output: the pair each level draws, what -e does not do, and the
// lines and bytes of the one-eighth mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/display_model.h"
#include "display/grey_output.h"
#include "display/picture_setup.h"
#include "strip_fixture.h"
#include "support/every_table.h"
#include "support/display_stage.h"

namespace taviren::display {
namespace {

using test::draw_picture;
using test::Layout;
using test::video_pixel;

// Feeds small grey pictures to the three grey strip routines and checks palette indices, raw plane
// bytes and the error left behind. A grey level becomes two equal or neighbouring ramp entries,
// one per page, and the pages swap roles from line to line. The function below sets clear_mode
// after start_picture, since that call resets the stage. It lays the pattern after
// setup_picture_display, so that no clear there can wipe it and draw_picture is the only later
// writer the tests see.
void start_grey(test::DisplayStage& run, int16_t mode, int16_t width, int16_t height, int16_t vmax) {
  test::start_picture(run, mode, width, height, vmax);
  run.settings.clear_mode = 0;
  setup_picture_display(run.pair_display, run.strip_input());
  test::fill_pattern(run);
}

// The mean is 17 * (low + high) / 2, rounded down. Level 35 draws entries 2 and 3, so shown is 85
// / 2 = 42 and the error is 35 - 42 = -7.
struct LevelCase {
  int level;
  int low;    // a, on the page opposite the line's parity
  int high;   // b
  int shown;  // the mean the eye sees
};

TEST(GreyOutputTest, EachLevelDrawsItsPairOfNeighbouringRampEntries) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    // The levels straddle the points where one member steps up: low goes from 0 to 1 between 8 and
    // 9, high from 2 to 3 between 34 and 35.
    const LevelCase cases[] = {
        {255, 15, 15, 255}, {0, 0, 0, 0},      {8, 0, 1, 8},       {9, 1, 1, 17},
        {34, 2, 2, 34},     {35, 2, 3, 42},    {42, 2, 3, 42},     {43, 3, 3, 51},
        {246, 14, 15, 246}, {247, 15, 15, 255},
    };
    for (const LevelCase& c : cases) {
      start_grey(run, 1, 1, 1, 1);
      const int level = c.level;
      draw_picture(run, output_strip_mono, [level](int, int, int) { return level; }, 1);
      SCOPED_TRACE(testing::Message() << "level " << c.level);
      // center_offset counts bytes of eight pixels. A picture one pixel wide is centred at byte
      // (640 - 1) / 16 = 39, hence x = 312.
      const int x = 8 * run.pair_display.center_offset;
      EXPECT_EQ(video_pixel(run, 0, x, 0), c.high);  // line 0: page 0 shows the high member
      EXPECT_EQ(video_pixel(run, 1, x, 0), c.low);
      // Errors are kept in eighths, and the pixel below receives three of them: level 9 shows 17
      // and leaves 3 * (9 - 17) = -24.
      EXPECT_EQ(run.pair_display.error_lines.a[0].red, 3 * (c.level - c.shown));
    }
  });
}

TEST(GreyOutputTest, MultiplesOf17DrawThePureEntryWithoutError) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    start_grey(run, 1, 16, 2, 1);
    // Column x gets exactly the level of ramp entry x, from 0 up to 17 * 15 = 255, so both members
    // of the pair are x and the pages must agree.
    draw_picture(run, output_strip_mono, [](int, int x, int) { return 17 * x; }, 1);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 16; ++x) {
        EXPECT_EQ(video_pixel(run, 0, x + 8 * run.pair_display.center_offset, y), x);
        EXPECT_EQ(video_pixel(run, 1, x + 8 * run.pair_display.center_offset, y), x);
      }
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(run.pair_display.error_lines.a[static_cast<size_t>(x)].red, 0);
      EXPECT_EQ(run.pair_display.error_lines.b[static_cast<size_t>(x)].red, 0);
    }
  });
}

TEST(GreyOutputTest, TheErrorLimitDoesNotApply) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    struct Routine {
      test::StripOutput output;
      int16_t mode;
      Layout layout;
    };
    const Routine routines[] = {
        {output_strip_mono, 1, Layout::full},
        {output_strip_mono_half, 2, Layout::full},
        {output_strip_eighth, 8, Layout::eighth},
    };
    for (const Routine& r : routines) {
      std::vector<uint8_t> pages[2];
      // The two extremes: a limit of 0 would reject every non-zero error if the routines looked at
      // it, and 32767 is the largest int16_t.
      int16_t limits[2] = {0, 32767};
      for (int i = 0; i < 2; ++i) {
        test::start_picture(run, r.mode, 90, 40, 1);
        run.settings.error_limit = limits[i];
        setup_picture_display(run.pair_display, run.strip_input());
        draw_picture(run, r.output, [](int, int x, int y) { return (x * 13 + y * 29) % 256; }, 1, r.layout);
        const auto& planes = run.pair_display.display.planes;
        // Copied out because the next pass resets the stage; the copy takes in both pages with all
        // their planes.
        pages[i].assign(&planes[0][0][0], &planes[0][0][0] + sizeof planes);
      }
      EXPECT_TRUE(pages[0] == pages[1]) << "mode " << r.mode;
    }
  });
}

TEST(GreyOutputTest, AnEighthPictureFiveWideIsOneBytePerLine) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    start_grey(run, 8, 5, 8, 1);
    ASSERT_EQ(run.pair_display.center_offset, 39);  // displayed width 1
    draw_picture(run, output_strip_eighth, [](int, int, int) { return 255; }, 1, Layout::eighth);
    for (int page = 0; page < 2; ++page)
      for (int plane = 0; plane < 4; ++plane) {
        // Entry 15 sets the leftmost pixel in every plane; the other seven pixels of the byte lie
        // outside the picture and are written as 0.
        EXPECT_EQ(test::plane_byte(run, page, plane, 39), 0x80);
        EXPECT_EQ(test::plane_byte(run, page, plane, 40), test::pattern_byte(page, plane, 40));
        EXPECT_EQ(test::plane_byte(run, page, plane, 80 + 39), test::pattern_byte(page, plane, 80 + 39));
      }
  });
}

TEST(GreyOutputTest, AnEighthPicture20HighHasThreeLinesEachWithItsOwnParity) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    // With Vmax 1 every strip is one line, so the parity cannot come from the
    // strip row: level 8 is the pair (0, 1), entry 1 on the page of the line's
    // parity.
    start_grey(run, 8, 8, 20, 1);
    // Level 8 shows exactly 8, so no error is carried and each line draws the same pair.
    draw_picture(run, output_strip_eighth, [](int, int, int) { return 8; }, 1, Layout::eighth);
    const int x = 8 * run.pair_display.center_offset;
    for (int y = 0; y < 3; ++y) {
      EXPECT_EQ(video_pixel(run, y % 2, x, y), 1) << "line " << y;
      EXPECT_EQ(video_pixel(run, 1 - y % 2, x, y), 0) << "line " << y;
    }
    const int line_3 = 3 * 80 + run.pair_display.center_offset;
    for (int page = 0; page < 2; ++page) EXPECT_EQ(test::plane_byte(run, page, 0, line_3), test::pattern_byte(page, 0, line_3));
  });
}

}  // namespace
}  // namespace taviren::display
