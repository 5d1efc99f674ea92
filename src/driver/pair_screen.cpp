// taviren::PairScreen: the displaying pass's output without the decoding,
// on a run state of its own that holds the picture one strip at a time.
#include "taviren/pair_screen.h"

#include <cstring>

#include "display/color_output.h"
#include "display/display_model.h"
#include "display/picture_setup.h"
#include "driver/run_state.h"
#include "driver/settings.h"

namespace taviren {
namespace {

// Strips of 8 rows, as a picture sampled 1x1 has: the output carries its
// error lines from row to row, so the strip height changes nothing.
constexpr int kStripRows = 8;

}  // namespace

// The settings that stay the same for each picture are set once here, and draw() adds those that
// depend on the picture. The console points at quiet_, a member of this object, so the run state
// must not be used after the object is gone.
PairScreen::PairScreen(const Options& options) : state_(std::make_unique<RunState>()) {
  RunState& run = *state_;
  driver::init_settings(run);
  run.settings.output_mode = 0;
  run.settings.detail_level = 0;
  run.settings.error_limit = options.error_limit;
  run.settings.flicker_limit = options.flicker_limit;
  run.settings.reduction_algorithm = options.reduction_algorithm;
  run.console.observer = &quiet_;
}

// Defaulted here and not in the class, because destroying the unique_ptr needs the complete
// RunState, which driver/run_state.h supplies.
PairScreen::~PairScreen() = default;

// Puts the pixels into the run state's strip as three planes, lets the display code reduce them
// strip by strip, then reads both pages back into pages_. On false nothing has been changed, so
// the pages of an earlier call remain.
bool PairScreen::draw(const uint8_t* rgb, int width, int height, const std::array<std::array<uint8_t, 3>, 16>& palette) {
  if (width < 1 || height < 1 || width > kScreenWidth || height > kScreenHeight) return false;
  RunState& run = *state_;
  run.entropy.decoder.image_width = static_cast<int16_t>(width);
  run.entropy.decoder.image_height = static_cast<int16_t>(height);
  run.entropy.decoder.max_v_sampling = 1;
  run.settings.left_offset = 0;
  run.settings.clear_mode = 2;
  for (size_t i = 0; i < 16; ++i) run.pair_display.palette[i] = {palette[i][0], palette[i][1], palette[i][2]};
  // The error lines carry over from row to row, so what the last picture left in them would leak
  // into the first rows of this one.
  run.pair_display.error_lines = ErrorLines{};
  // Rounded up to a multiple of 8: a width of 13 gives 20 / 8 * 8 = 16, while 16 stays 16.
  const int32_t stride = (width + 7) / 8 * 8;
  // The planes are kept between calls and made anew only when the stride changes: widths 13 and 16
  // share one set.
  if (run.strip.stride != stride) {
    for (size_t c = 0; c < 3; ++c) {
      run.strip.planes[c] = std::make_unique<uint8_t[]>(static_cast<size_t>(stride) * kStripRows);
      for (int r = 0; r < kStripRows; ++r)
        run.strip.row_pointers[c][static_cast<size_t>(r)] = run.strip.planes[c].get() + static_cast<size_t>(r) * stride;
    }
    run.strip.stride = stride;
    run.strip.rows = kStripRows;
  }
  // Holds the address of the row pointers, not the samples, so one StripInput serves all the
  // strips while the loop below refills the planes.
  const display::StripInput strip{run.entropy.decoder.image_width, run.entropy.decoder.image_height, run.entropy.decoder.max_v_sampling, 0,
                                  &run.strip.row_pointers};
  display::setup_picture_display(run.pair_display, strip);
  for (int y0 = 0; y0 < height; y0 += kStripRows) {
    // The last strip may be short: with a height of 20 the strip at 16 fills only 4 rows.
    for (int r = 0; r < kStripRows && y0 + r < height; ++r) {
      const uint8_t* line = rgb + static_cast<size_t>(y0 + r) * width * 3;
      for (size_t c = 0; c < 3; ++c) {
        uint8_t* row = run.strip.row_pointers[c][static_cast<size_t>(r)];
        for (int x = 0; x < width; ++x) row[x] = line[3 * x + c];
      }
    }
    display::output_strip_color(run.pair_display, strip, y0);
  }
  // The offset counts steps of 8 pixels, so a center_offset of 5 puts the picture's first column
  // at screen column 40.
  const int left = 8 * run.pair_display.center_offset;
  for (int p = 0; p < 2; ++p) {
    pages_[p].resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        pages_[p][static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(screen_pixel(run.pair_display.display, p, left + x, y));
  }
  return true;
}

}  // namespace taviren
