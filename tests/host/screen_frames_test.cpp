// The frames a window shows, built from video memory on the presenter's
// thread, against the model's own reading of the screen.
#include "host/screen_frames.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/display_model.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "taviren/screen_pixels.h"
#include "support/display_stage.h"

namespace taviren {
namespace {

TEST(ScreenFrames, PagesAndMeanAreWhatTheScreenShowsAtEveryScroll) {
  test::DisplayStage run;
    for (int16_t i = 0; i < 16; ++i)
    display::set_palette_entry(run.pair_display, i, static_cast<int16_t>(17 * i), static_cast<int16_t>(255 - 16 * i),
                               static_cast<int16_t>((i * 85) % 256));
  // Different bytes on every plane, offset and page.
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<uint8_t>(seed >> 16);
  };
  for (int16_t page = 0; page < 2; ++page) {
    display::select_drawing_page(run.pair_display, page);
    for (int16_t offset = 0; offset < kPlaneBytes; ++offset) display::write_plane_bytes(run.pair_display, offset, next(), next(), next(), next());
  }

  host::ScreenState state;
  auto frames = std::make_unique<host::ScreenFrames>();
  std::vector<uint8_t> perceived(kScreenWidth * kScreenHeight * 3);
  // No scroll yet, the unscrolled screen again (399), the first and last
  // lines swapped round (0), and one in between.
  for (const int n : {-1, 399, 0, 123}) {
    SCOPED_TRACE(n);
    if (n >= 0) display::gdc_scroll(run.pair_display, static_cast<int16_t>(n));
    host::copy_screen_state(run.pair_display.display, state);
    host::build_screen_frames(run.pair_display.display, state, *frames);
    perceived_screen(run.pair_display.display, perceived.data());
    for (int y = 0; y < kScreenHeight; ++y)
      for (int x = 0; x < kScreenWidth; ++x) {
        const size_t i = static_cast<size_t>(y * kScreenWidth + x);
        for (int page = 0; page < 2; ++page) {
          const auto& rgb4 = run.pair_display.display.palette[static_cast<size_t>(screen_pixel(run.pair_display.display, page, x, y))];
          ASSERT_EQ(frames->page[static_cast<size_t>(page)][i], host::palette_argb(rgb4)) << x << "," << y;
        }
        const uint32_t m = frames->mean[i];
        ASSERT_EQ(m >> 24, 0xFFu);
        ASSERT_EQ((m >> 16) & 0xFF, perceived[i * 3]) << x << "," << y;
        ASSERT_EQ((m >> 8) & 0xFF, perceived[i * 3 + 1]) << x << "," << y;
        ASSERT_EQ(m & 0xFF, perceived[i * 3 + 2]) << x << "," << y;
      }
  }
  EXPECT_EQ(host::palette_argb({15, 8, 0}), 0xFFFF8800u);
}

TEST(ScreenFrames, ScreenFitsTheWindowInItsShapeCentred) {
  struct Case {
    int width, height;
    bool square;
    host::ScreenRect expected;
  } cases[] = {
      {640, 480, false, {0, 0, 640, 480}},     // the window's first size
      {1280, 960, false, {0, 0, 1280, 960}},   // twice
      {1000, 480, false, {180, 0, 640, 480}},  // too wide: bars left and right
      {640, 1000, false, {0, 260, 640, 480}},  // too tall: bars above and below
      {641, 481, false, {0, 0, 641, 480}},     // rounding stays inside
      {640, 400, true, {0, 0, 640, 400}},
      {800, 400, true, {80, 0, 640, 400}},
      {0, 0, false, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << (c.square ? " square" : ""));
    const host::ScreenRect r = host::fit_screen(c.width, c.height, c.square);
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_EQ(r.h, c.expected.h);
  }
}

}  // namespace
}  // namespace taviren
