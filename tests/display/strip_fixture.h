// Test fixture for the strip output: a picture given as a function, fed strip
// by strip into the strip rows of a test's own display stage as a scan
// driver would, with every row its own
// heap block of exactly the width that a driver guarantees, so that a read
// past a row's end is caught by the address sanitizer.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "display/color_tables.h"
#include "display/display_model.h"
#include "display/picture_setup.h"
#include "support/display_stage.h"

namespace taviren::test {

// Sample of component c at column x of strip line y: picture row y for the
// full and half sizes (rows up to the end of the last MCU row included),
// block row y for the one-eighth size.
using Picture = std::function<int(int c, int x, int y)>;

enum class Layout { full, eighth };

// The strip output routines, as a scan driver calls them.
using StripOutput = void (*)(display::PairDisplay&, const display::StripInput&, int32_t);

// Fresh state for a picture W x H with the given largest vertical sampling.
inline void start_picture(DisplayStage& run, int16_t mode, int16_t width, int16_t height, int16_t vmax) {
  run.reset();
  run.settings.output_mode = mode;
  run.settings.detail_level = 0;
  run.picture.image_width = width;
  run.picture.image_height = height;
  run.picture.max_v_sampling = vmax;
  run.picture.max_h_sampling = 1;
}

inline void set_grey_ramp(DisplayStage& run) {
  for (int k = 0; k < 16; ++k) {
    const auto level = static_cast<uint8_t>(17 * k);
    run.pair_display.palette[static_cast<size_t>(k)] = Rgb8{level, level, level};
  }
}

// Video memory filled with bytes that no routine would write by chance, to
// see which bytes were left alone.
inline uint8_t pattern_byte(int page, int plane, int offset) {
  return static_cast<uint8_t>(offset * 7 + plane * 61 + page * 113 + 5);
}
inline void fill_pattern(DisplayStage& run) {
  for (int page = 0; page < 2; ++page)
    for (int plane = 0; plane < 4; ++plane)
      for (int offset = 0; offset < kPlaneBytes; ++offset)
        run.pair_display.display.planes[static_cast<size_t>(page)][static_cast<size_t>(plane)][static_cast<size_t>(offset)] =
            pattern_byte(page, plane, offset);
}

struct StripRows {
  std::vector<std::vector<uint8_t>> rows[3];
};

// Feeds the whole picture to `output`, strip by strip, in picture order.
// Full layout: strips of 8 * Vmax rows of W samples. Eighth layout: Vmax
// rows of (W + 7) / 8 samples (one per block).
inline void draw_picture(DisplayStage& run, StripOutput output, const Picture& picture, int components,
                         Layout layout = Layout::full) {
  const int w = run.picture.image_width;
  const int h = run.picture.image_height;
  const int vmax = run.picture.max_v_sampling;
  const int strip_rows = layout == Layout::full ? 8 * vmax : vmax;
  const int row_width = layout == Layout::full ? w : (w + 7) / 8;
  StripRows strip;
  for (int c = 0; c < components; ++c) {
    strip.rows[c].assign(static_cast<size_t>(strip_rows), std::vector<uint8_t>(static_cast<size_t>(row_width)));
    for (int r = 0; r < strip_rows; ++r) run.strip.row_pointers[static_cast<size_t>(c)][static_cast<size_t>(r)] =
        strip.rows[c][static_cast<size_t>(r)].data();
  }
  for (int y0 = 0; y0 < h; y0 += 8 * vmax) {
    const int first_line = layout == Layout::full ? y0 : y0 / 8;
    for (int c = 0; c < components; ++c)
      for (int r = 0; r < strip_rows; ++r)
        for (int x = 0; x < row_width; ++x)
          strip.rows[c][static_cast<size_t>(r)][static_cast<size_t>(x)] =
              static_cast<uint8_t>(picture(c, x, first_line + r));
    output(run.pair_display, run.strip_input(), y0);
  }
  for (auto& pointers : run.strip.row_pointers) pointers.fill(nullptr);
}

inline uint8_t plane_byte(const DisplayStage& run, int page, int plane, int offset) {
  return run.pair_display.display.planes[static_cast<size_t>(page)][static_cast<size_t>(plane)][static_cast<size_t>(offset)];
}

// Palette index of video pixel (x, y) of a page, without the scroll.
inline int video_pixel(const DisplayStage& run, int page, int x, int y) {
  int index = 0;
  for (int plane = 0; plane < 4; ++plane)
    index |= ((plane_byte(run, page, plane, y * 80 + x / 8) >> (7 - x % 8)) & 1) << plane;
  return index;
}

}  // namespace taviren::test
