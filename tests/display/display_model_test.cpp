// The display model: what each graphics operation leaves on the model.
#include <gtest/gtest.h>

#include "common/end_run.h"
#include "display/display_model.h"
#include "support/display_stage.h"

namespace taviren::display {
namespace {

// Each test on a display stage of its own.
class DisplayModelTest : public ::testing::Test {
 protected:
  test::DisplayStage run;
  DisplayModel& d = run.pair_display.display;
};

TEST_F(DisplayModelTest, ScrollStartsTheScreenAfterTheGivenLine) {
  // Mark video line 0 and line 1 with different colours on page 0.
  select_drawing_page(run.pair_display, 0);
  write_plane_bytes(run.pair_display, 0, 0xFF, 0, 0, 0);   // line 0, colour 1
  write_plane_bytes(run.pair_display, 80, 0, 0xFF, 0, 0);  // line 1, colour 2
  EXPECT_EQ(screen_pixel(run.pair_display.display, 0, 0, 0), 1);

  gdc_scroll(run.pair_display, 399);  // the unscrolled screen
  EXPECT_EQ(d.display_start, 0);
  EXPECT_EQ(screen_pixel(run.pair_display.display, 0, 0, 0), 1);
  EXPECT_EQ(screen_pixel(run.pair_display.display, 0, 0, 1), 2);

  gdc_scroll(run.pair_display, 0);  // video line 0 at the bottom, line 1 at the top
  EXPECT_EQ(d.display_start, 1);
  EXPECT_EQ(screen_pixel(run.pair_display.display, 0, 0, 0), 2);
  EXPECT_EQ(screen_pixel(run.pair_display.display, 0, 0, 399), 1);
}

TEST_F(DisplayModelTest, PaletteTakesFourBitsOfEachComponent) {
  for (int k = 0; k < 16; ++k) {
    set_palette_entry(run.pair_display, static_cast<int16_t>(k), static_cast<int16_t>(17 * k), 0, 255);
    EXPECT_EQ(d.palette[static_cast<size_t>(k)][0], k);
    EXPECT_EQ(d.palette[static_cast<size_t>(k)][1], 0);
    EXPECT_EQ(d.palette[static_cast<size_t>(k)][2], 15);
  }
  set_palette_entry(run.pair_display, 3, 16, 31, 32);
  EXPECT_EQ(d.palette[3][0], 1);
  EXPECT_EQ(d.palette[3][1], 1);
  EXPECT_EQ(d.palette[3][2], 2);
}

TEST_F(DisplayModelTest, PixelsAreMostSignificantBitFirstAcrossFourPlanes) {
  select_drawing_page(run.pair_display, 1);
  write_plane_bytes(run.pair_display, 80 * 5 + 2, 0x80, 0x00, 0x80, 0x01);
  EXPECT_EQ(screen_pixel(run.pair_display.display, 1, 16, 5), 5);  // planes 0 and 2: 1 + 4
  EXPECT_EQ(screen_pixel(run.pair_display.display, 1, 23, 5), 8);  // last pixel of the byte: plane 3
  EXPECT_EQ(screen_pixel(run.pair_display.display, 0, 16, 5), 0);  // page 0 untouched
}

TEST_F(DisplayModelTest, ClearLeavesDrawingPageZero) {
  select_drawing_page(run.pair_display, 1);
  write_plane_bytes(run.pair_display, 0, 1, 2, 3, 4);
  clear_graphics_pages(run.pair_display);
  EXPECT_EQ(d.drawing_page, 0);
  EXPECT_EQ(screen_pixel(run.pair_display.display, 1, 7, 0), 0);
}

TEST_F(DisplayModelTest, FlipShowsPageZeroFirstThenAlternates) {
  vsync_handler(run.pair_display);  // nothing installed: the tick does nothing
  EXPECT_EQ(d.vsync_count.load(), 0);
  install_vsync_flip(run.pair_display);
  int shown[4];
  for (int& page : shown) {
    vsync_handler(run.pair_display);
    page = d.displayed_page.load();
  }
  EXPECT_EQ(shown[0], 0);
  EXPECT_EQ(shown[1], 1);
  EXPECT_EQ(shown[2], 0);
  EXPECT_EQ(shown[3], 1);
}

TEST_F(DisplayModelTest, RestoreStopsTheFlipAndShowsPageZero) {
  // Before any flip (Ctrl-C while the headers are read).
  text_off(run.pair_display);
  select_drawing_page(run.pair_display, 1);
  restore_display(run.pair_display);
  EXPECT_FALSE(d.flip_installed.load());
  EXPECT_EQ(d.displayed_page.load(), 0);
  EXPECT_EQ(d.drawing_page, 0);
  EXPECT_TRUE(d.text_visible);

  install_vsync_flip(run.pair_display);
  vsync_handler(run.pair_display);
  vsync_handler(run.pair_display);  // page 1 shown
  restore_display(run.pair_display);
  EXPECT_FALSE(d.flip_installed.load());
  EXPECT_EQ(d.displayed_page.load(), 0);
  vsync_handler(run.pair_display);  // a late tick must not show page 1 again
  EXPECT_EQ(d.displayed_page.load(), 0);
}

TEST_F(DisplayModelTest, GraphicsOffOnlyHides) {
  graphics_on(run.pair_display);
  set_palette_entry(run.pair_display, 1, 255, 255, 255);
  graphics_off(run.pair_display);
  EXPECT_FALSE(d.graphics_visible);
  EXPECT_TRUE(d.graphics_mode_16);
  EXPECT_EQ(d.palette[1][0], 15);
}

TEST_F(DisplayModelTest, BreakIsHonouredOnlyWhereAsked) {
  // An observer that reports one Ctrl-C, in place of the run's own while
  // the test lasts.
  struct BreakOnce final : Observer {
    bool pending = true;
    bool take_break() override { return std::exchange(pending, false); }
  } once;
  run.console.observer = &once;
  install_vsync_flip(run.pair_display);
  EXPECT_TRUE(d.flip_installed.load());  // nothing happens before it is asked
  Status broken = honour_break(run.console);
  ASSERT_FALSE(broken.ok()) << "a pending break must end the run";
  // It ends with exit code 0 and no message, the whole display put back.
  EXPECT_EQ(broken.failure().exit_code, 0);
  EXPECT_EQ(broken.failure().message, nullptr);
  ASSERT_EQ(broken.failure().step, DisplayStep::restore_display);
  restore_display(run.pair_display);
  EXPECT_FALSE(d.flip_installed.load());
  EXPECT_TRUE(honour_break(run.console).ok());  // nothing pending
}

}  // namespace
}  // namespace taviren::display
