// Setting up the picture display: the displayed size by mode, the clear
// rule, the palette and the horizontal placement.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/display_model.h"
#include "display/picture_setup.h"
#include "strip_fixture.h"
#include "support/run_binary.h"
#include "support/display_stage.h"

namespace taviren::display {
namespace {

struct PlacementCase {
  int16_t mode;
  int16_t width;
  int16_t height;
  int16_t left_offset;  // -o
  int16_t clear_mode;   // -c
  int16_t left_after;
  int16_t center_after;
  bool cleared;
};

TEST(PictureSetupTest, PlacesThePictureAndClearsByTheRule) {
  test::DisplayStage run;
  const PlacementCase cases[] = {
      // One column too wide: no centring, left_offset forced into 0..1, and
      // -c1 clears only when the picture is not 400 high.
      {0, 641, 400, 5, 1, 1, 0, false},
      {0, 641, 400, -3, 1, 1, 0, false},
      {0, 641, 400, 0, 1, 0, 0, false},
      {0, 641, 399, 0, 1, 0, 0, true},
      {0, 640, 400, 7, 1, 0, 0, false},
      {0, 639, 400, 7, 1, 0, 0, true},  // (640 - 639) / 16 = 0
      {0, 100, 50, 9, 0, 0, 33, false},
      {0, 100, 50, 9, 2, 0, 33, true},
      {0, 800, 600, -5, 2, 160, 0, true},  // the right-hand 640 columns
      {0, 800, 600, 159, 0, 159, 0, false},
      // Offsets near the top of the 16-bit range must not wrap past the test.
      {0, 32767, 8, 32767, 0, 32127, 0, false},
      {0, 32767, 8, 32126, 0, 32126, 0, false},
      {1, 700, 400, 100, 1, 60, 0, false},
      // Half size rounds up: 1281 gives 641 and 799 gives 400.
      {2, 1281, 800, 9, 1, 1, 0, false},
      {2, 1281, 799, 0, 1, 0, 0, false},
      {2, 1281, 798, 0, 1, 0, 0, true},
      {2, 1280, 801, 3, 1, 0, 0, false},
      {2, 1600, 800, -5, 1, 160, 0, false},
      // One-eighth: a picture 5 wide is one column, centred at byte 39.
      {8, 5, 8, 4, 1, 0, 39, true},
      {8, 5120, 3200, 4, 1, 0, 0, false},
      {8, 5121, 3200, 4, 1, 1, 0, false},
  };
  for (const PlacementCase& c : cases) {
    test::start_picture(run, c.mode, c.width, c.height, 1);
    run.settings.left_offset = c.left_offset;
    run.settings.clear_mode = c.clear_mode;
    test::fill_pattern(run);
    setup_picture_display(run.pair_display, run.strip_input());
    SCOPED_TRACE(testing::Message() << "-m" << c.mode << " " << c.width << "x" << c.height << " -o" << c.left_offset
                                    << " -c" << c.clear_mode);
    EXPECT_EQ(run.settings.left_offset, c.left_after);
    EXPECT_EQ(run.pair_display.center_offset, c.center_after);
    EXPECT_EQ(test::plane_byte(run, 1, 3, 12345) == 0, c.cleared);
    EXPECT_TRUE(run.pair_display.display.graphics_visible);
    EXPECT_TRUE(run.pair_display.display.graphics_mode_16);
    EXPECT_TRUE(run.pair_display.display.flip_installed.load());
  }
}

struct Recorded {
  std::vector<DisplayChange> changes;
};

void record(void* context, DisplayChange change, int, int) {
  static_cast<Recorded*>(context)->changes.push_back(change);
}

TEST(PictureSetupTest, ProgramsThePaletteInModesZeroAndTwoAndTheGreyRampOtherwise) {
  test::DisplayStage run;
  for (int16_t mode : {0, 1, 2, 8}) {
    test::start_picture(run, mode, 64, 48, 1);
    run.settings.detail_level = 4;
    for (int k = 0; k < 16; ++k)
      run.pair_display.palette[static_cast<size_t>(k)] =
          Rgb8{static_cast<uint8_t>(16 * k + 15), static_cast<uint8_t>(255 - 16 * k), static_cast<uint8_t>(40)};
    const Palette before = run.pair_display.palette;
    Recorded recorded;
    const DisplayObserver observer{&recorded, record};
    run.pair_display.display.observer = &observer;
    run.console.charset = Charset::sjis;
    testing::internal::CaptureStdout();
    setup_picture_display(run.pair_display, run.strip_input());
    std::fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    run.pair_display.display.observer = nullptr;

    SCOPED_TRACE(testing::Message() << "-m" << mode);
    const bool grey = mode == 1 || mode == 8;
    for (int k = 0; k < 16; ++k) {
      const Rgb8& p = run.pair_display.palette[static_cast<size_t>(k)];
      const auto& hw = run.pair_display.display.palette[static_cast<size_t>(k)];
      if (grey) {
        EXPECT_EQ(p.red, 17 * k);
        EXPECT_EQ(p.blue, 17 * k);
        EXPECT_EQ(hw[0], k);
        EXPECT_EQ(hw[1], k);
      } else {
        EXPECT_EQ(p.red, before[static_cast<size_t>(k)].red);
        EXPECT_EQ(hw[0], k);           // (16k + 15) / 16
        EXPECT_EQ(hw[1], 15 - k);      // (255 - 16k) / 16
        EXPECT_EQ(hw[2], 2);
      }
    }
    // The tables come from the palette as it was, also in mode 8, and are not
    // made at all in mode 1.
    const Rgb8& pure_three = run.pair_display.mixed_colors[0x33];
    if (mode == 1) {
      EXPECT_EQ(pure_three.red, 0);
      EXPECT_EQ(printed, "");
    } else {
      EXPECT_EQ(pure_three.red, 63);
      EXPECT_EQ(pure_three.green, 207);
      const std::string count = std::to_string(run.pair_display.pseudo_colors.count);
      EXPECT_EQ(printed, test::sjis("疑似" + count + "パレットを使用します。\n"));
    }

    // Graphics on, the clear (-c2), the 16 entries, then the flip.
    ASSERT_EQ(recorded.changes.size(), 19u);
    EXPECT_EQ(recorded.changes[0], DisplayChange::visibility);
    EXPECT_EQ(recorded.changes[1], DisplayChange::cleared);
    for (size_t i = 2; i < 18; ++i) EXPECT_EQ(recorded.changes[i], DisplayChange::palette);
    EXPECT_EQ(recorded.changes[18], DisplayChange::flip_installed);
  }
}

}  // namespace
}  // namespace taviren::display
