// Once per picture, before its first strip: the pseudo-colour tables, the
// graphics screen switched on and cleared, the palette programmed, the
// picture placed horizontally, and the page flip started.
#include "display/picture_setup.h"
#include "display/pseudo_color_tables.h"

#include <climits>
#include <cstdint>

#include "display/display_model.h"
#include "display/fit_scaler.h"
#include "display/pair_display.h"

namespace taviren::display {
namespace {

struct DisplayedSize {
  int32_t width;
  int32_t height;
};

// The size the picture takes on the screen in the mode, rounding up: a
// half-size picture 1281 wide is 641 wide, a one-eighth picture 5 wide is 1.
DisplayedSize displayed_size(int16_t mode, int32_t w, int32_t h) {
  switch (mode) {
    case 2: return {(w + 1) / 2, (h + 1) / 2};
    case 8: return {(w + 7) / 8, (h + 7) / 8};
    default: return {w, h};
  }
}

// The entry nearest to black (the least sum of squared components; a blue,
// which the luminance weights would call dark, is not); the first of equals.
int16_t darkest_entry(const Palette& palette) {
  int16_t best = 0;
  int32_t lowest = INT32_MAX;
  for (int16_t i = 0; i < 16; ++i) {
    const Rgb8& c = palette[static_cast<size_t>(i)];
    const int32_t y = c.red * c.red + c.green * c.green + c.blue * c.blue;
    if (y < lowest) {
      lowest = y;
      best = i;
    }
  }
  return best;
}

bool is_grey_mode(int16_t mode) { return mode == 1 || mode == 8; }

void program_palette(PairDisplay& run, int16_t mode) {
  for (int i = 0; i < 16; ++i) {
    Rgb8& entry = run.palette[static_cast<size_t>(i)];
    if (is_grey_mode(mode)) {
      const auto level = static_cast<uint8_t>(17 * i);
      entry = Rgb8{level, level, level};
    }
    set_palette_entry(run, static_cast<int16_t>(i), entry.red, entry.green, entry.blue);
  }
}

// A narrow picture is centred to the byte (the output writes whole plane
// bytes), so it starts up to 7 columns left of the exact centre: dw = 100
// gives center_offset (640 - 100) / 16 = 33, columns 264..363.
void place_horizontally(PairDisplay& run, int32_t dw) {
  run.center_offset = static_cast<int16_t>(centred_place({dw, kScreenHeight}).left / 8);
  run.settings.left_offset = placed_left_offset(dw, run.settings.left_offset);
}

}  // namespace

// A wide picture shows 640 columns from left_offset, which must leave all 640
// inside the picture; any value that does not (a negative -o among them)
// shows the right-hand end. The test is done at 32 bits: at 16 bits a
// left_offset near 32767 plus 640 would wrap negative, pass, and send the
// output past the end of the strip rows.
int16_t placed_left_offset(int32_t dw, int16_t left_offset) {
  if (dw <= kScreenWidth) return 0;
  const int32_t o = left_offset;
  if (o < 0 || o + kScreenWidth >= dw) return static_cast<int16_t>(dw - kScreenWidth);
  return left_offset;
}

int32_t displayed_width(int16_t mode, int32_t w) { return displayed_size(mode, w, 0).width; }

void setup_picture_display(PairDisplay& run, const StripInput& picture) {
  const Settings& s = run.settings;
  const int16_t mode = s.output_mode;

  // From the palette as it stands: mode 8 replaces it with the grey ramp
  // below, after the tables (which its output does not read) were made.
  if (mode != 1) build_pseudo_color_tables(run);

  // A fitted picture is centred both ways; any other starts at the top.
  const bool fitting = run.fit_request.mode != FitMode::none;
  DisplayedSize size = displayed_size(mode, picture.image_width, picture.image_height);
  if (fitting) {
    const FittedSize fitted = begin_fit(run, picture);
    size = {fitted.width, fitted.height};
  }
  run.top_line = fitting ? static_cast<int16_t>(centred_place({size.width, size.height}).top) : 0;

  graphics_on(run);

  // clear_mode 1 clears only a picture that leaves part of the screen
  // uncovered; 0 keeps whatever an earlier run left around the picture.
  const bool covers_screen = size.width >= kScreenWidth && size.height >= kScreenHeight;
  const bool clears = s.clear_mode == 2 || (s.clear_mode == 1 && !covers_screen);
  if (clears) clear_graphics_pages(run);

  program_palette(run, mode);
  // The frame of a fitted picture is as near to a monitor's black as the
  // palette comes: black itself where the optimiser chose the palette for
  // the fitted screen, which keeps black for it. A palette from the file's
  // hint or an .rgb file is the user's, and is shown as it is.
  if (clears && fitting) fill_graphics_pages(run, darkest_entry(run.palette));
  place_horizontally(run, size.width);
  install_vsync_flip(run);
}

}  // namespace taviren::display
