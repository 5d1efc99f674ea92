// Every strip output routine against a plain model of what the pages must
// hold, built here in another shape: first the output samples of the whole
// picture, then the grid of pair codes with the error carried in a full 2-D
// array, then the page bits. A fault in the packing, the page parity, the
// error lines or their carry from strip to strip shows as a byte that
// differs; bytes the picture does not cover must keep what they held.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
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

// Runs a table of cases through the five strip output routines and compares every byte of both
// pages with a model. A Routine value selects the mode, the function to call, the number of
// components and the size reduction. For each case the settings and palette go in first, then
// setup_picture_display fixes the offsets and tables, then the pattern is laid and the picture
// drawn. Only then does reference_codes compute the pair codes, because it reads the offset and
// colour tables that setup left in the stage. set_pixel turns those codes into page bits.
enum class Routine { color, color_half, mono, mono_half, eighth };

// left_offset is the value asked for, not the one used: setup forces it into range, and -1 for a
// picture 645 wide becomes 645 - 640 = 5.
struct ReferenceCase {
  const char* name;
  Routine routine;
  int16_t width;
  int16_t height;
  int16_t vmax;
  int16_t left_offset;
  int16_t error_limit;
  int16_t algorithm;  // -s
  int16_t flicker_limit;
};

bool is_color(Routine r) { return r == Routine::color || r == Routine::color_half; }
bool is_half(Routine r) { return r == Routine::color_half || r == Routine::mono_half; }

// Both half sizes share mode 2 through the default; only the function from output_of tells them
// apart. A new Routine needs its own case in both switches, since their defaults stand for
// different routines.
int16_t mode_of(Routine r) {
  switch (r) {
    case Routine::color: return 0;
    case Routine::mono: return 1;
    case Routine::eighth: return 8;
    default: return 2;
  }
}

test::StripOutput output_of(Routine r) {
  switch (r) {
    case Routine::color: return output_strip_color;
    case Routine::color_half: return output_strip_color_half;
    case Routine::mono: return output_strip_mono;
    case Routine::mono_half: return output_strip_mono_half;
    default: return output_strip_eighth;
  }
}

// Smooth ramps with a hashed grain on top, so that the error both builds up
// and now and then passes a small limit.
int picture_sample(int c, int x, int y) {
  // The products are unsigned so that they wrap instead of overflowing; the shift keeps the top
  // six bits.
  const uint32_t grain = ((static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                          (static_cast<uint32_t>(c) * 83492791u)) >> 26;  // 0..63
  const int ramp = (x * (2 + c) + y * (5 - c) + c * 70) % 200;
  // The sum can reach 199 + 63 = 262, which wraps to 6, so a few bright samples turn nearly black.
  return (ramp + static_cast<int>(grain)) % 256;
}

const Palette kColorPalette = {{{0, 0, 0},       {255, 255, 255}, {136, 0, 0},   {0, 119, 0},
                                {0, 0, 153},     {204, 170, 34},  {68, 68, 68},  {170, 170, 187},
                                {238, 85, 17},   {17, 187, 204},  {119, 51, 136}, {51, 102, 51},
                                {221, 153, 153}, {102, 34, 17},   {153, 204, 85}, {34, 51, 102}}};

// Plain division rounds towards zero, which would lose small negative errors: -1 must give -1 and
// -9 must give -2.
int floor_div8(int e) { return e >= 0 ? e / 8 : -((-e + 7) / 8); }
// Keeps a corrected sample in 0..255, so that v / 16 stays a valid cell number from 0 to 15.
int level(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Grey pair by search: a is the largest ramp step with 17a <= v + 8, b the
// largest with 17b <= v + 16.
void grey_pair(int v, int& a, int& b) {
  // The last k that passes is the largest. For v = 35 the bounds are 43 and 51, giving a = 2 and b
  // = 3. The bounds lie 8 apart, less than a ramp step, so b is a or a + 1.
  a = 0;
  b = 0;
  for (int k = 0; k < 16; ++k) {
    if (17 * k <= v + 8) a = k;
    if (17 * k <= v + 16) b = k;
  }
}

struct Expected {
  std::vector<std::vector<int>> codes;  // [line][x]: hi * 16 + lo
};

// o is the offset after setup. It counts source samples even at half size: with o = 7, output
// column 0 averages source columns 7 and 8.
Expected reference_codes(const test::DisplayStage& run, const ReferenceCase& c, int o) {
  const int w = c.width;
  const int h = c.height;
  int lines = h;
  int cols = w;
  if (is_half(c.routine)) {
    // Lines round up but columns round down: 75 x 33 gives 37 columns and 17 lines.
    lines = (h + 1) / 2;
    cols = w / 2;
  } else if (c.routine == Routine::eighth) {
    lines = (h + 7) / 8;
    cols = (w + 7) / 8;
  }
  if (cols > 640) cols = 640;
  const int components = is_color(c.routine) ? 3 : 1;

  // Output samples [component][line][x].
  std::vector<std::vector<std::vector<int>>> s(3, std::vector<std::vector<int>>(lines, std::vector<int>(cols)));
  // With an odd height the last half-size line also reads the row just below the picture.
  // draw_picture fills whole strips from the same function, so both sides see the same sample
  // there.
  for (int k = 0; k < components; ++k)
    for (int y = 0; y < lines; ++y)
      for (int x = 0; x < cols; ++x)
        s[k][y][x] = is_half(c.routine)
                         ? (picture_sample(k, o + 2 * x, 2 * y) + picture_sample(k, o + 2 * x + 1, 2 * y) +
                            picture_sample(k, o + 2 * x, 2 * y + 1) + picture_sample(k, o + 2 * x + 1, 2 * y + 1)) / 4
                         : picture_sample(k, o + x, y);

  // Error of the whole picture, [line][x][component], one spare row and column.
  std::vector<std::vector<std::array<int, 3>>> err(lines + 1, std::vector<std::array<int, 3>>(cols + 1, {0, 0, 0}));
  Expected out;
  out.codes.assign(lines, std::vector<int>(cols));
  // Picture order matters: the left, upper and upper-left neighbours must have added their shares
  // before err[y][x] is read.
  for (int y = 0; y < lines; ++y) {
    for (int x = 0; x < cols; ++x) {
      std::array<int, 3> d{};
      if (is_color(c.routine)) {
        const auto& e = err[y][x];
        // The limit is in eighths, so 24 means three levels. One component over it discards the
        // error of all three, and the discarded error is not passed on.
        const bool take = std::abs(e[0]) <= c.error_limit && std::abs(e[1]) <= c.error_limit &&
                          std::abs(e[2]) <= c.error_limit;
        std::array<int, 3> v{};
        for (int k = 0; k < 3; ++k) v[k] = take ? level(s[k][y][x] + floor_div8(e[k])) : s[k][y][x];
        // The lookup and the mixed colours are the stage's own tables, so a wrong table entry
        // would not show up here.
        const int code = run.pair_display.pair_lookup[static_cast<size_t>((v[0] / 16) * 256 + (v[1] / 16) * 16 + v[2] / 16)];
        const Rgb8& m = run.pair_display.mixed_colors[static_cast<size_t>(code)];
        const int shown[3] = {m.red, m.green, m.blue};
        // Algorithm 0 measures from the corrected value and so hands old error on; the others
        // measure from the sample. With sample 100, error 40 and shown 102, v is 105 and d is 3 or
        // -2.
        for (int k = 0; k < 3; ++k) d[k] = (c.algorithm != 0 ? s[k][y][x] : v[k]) - shown[k];
        out.codes[y][x] = code;
      } else {
        // Grey has no limit test; the error is always applied.
        const int v = level(s[0][y][x] + floor_div8(err[y][x][0]));
        int a = 0;
        int b = 0;
        grey_pair(v, a, b);
        d[0] = (c.algorithm != 0 ? s[0][y][x] : v) - (17 * (a + b)) / 2;
        out.codes[y][x] = b * 16 + a;
      }
      // The weights 3, 3 and 2 add up to the 8 that floor_div8 takes out again. Shares past the
      // right edge land in the spare column, which is never read, so nothing wraps to the next
      // line.
      for (int k = 0; k < 3; ++k) {
        err[y][x + 1][k] += 3 * d[k];
        err[y + 1][x][k] += 3 * d[k];
        err[y + 1][x + 1][k] += 2 * d[k];
      }
    }
  }
  return out;
}

using Planes = std::array<std::array<std::array<uint8_t, kPlaneBytes>, 4>, 2>;

// Bit k of the index goes to plane k, with the leftmost pixel in bit 7: x = 10 is byte 1, mask
// 0x20. Zero bits must be cleared too, because the planes start out holding the pattern.
void set_pixel(Planes& planes, int page, int x, int y, int index) {
  for (int k = 0; k < 4; ++k) {
    uint8_t& byte = planes[static_cast<size_t>(page)][static_cast<size_t>(k)][static_cast<size_t>(y * 80 + x / 8)];
    const auto bit = static_cast<uint8_t>(0x80 >> (x % 8));
    byte = static_cast<uint8_t>(((index >> k) & 1) != 0 ? byte | bit : byte & ~bit);
  }
}

TEST(StripOutputReferenceTest, PagesMatchAPlainModelOfTheOutput) {
  test::DisplayStage run;
  test::on_every_table(run, [&](KernelLevel) {
    const ReferenceCase cases[] = {
        {"colour, width not a multiple of 8, three strips", Routine::color, 37, 21, 1, 0, 800, 0, 250},
        {"colour without dithering (-e0)", Routine::color, 37, 21, 2, 0, 0, 0, 250},
        {"colour, small limit, error from the sample", Routine::color, 19, 40, 4, 0, 24, 1, 250},
        {"colour wider than the screen", Routine::color, 700, 9, 1, 30, 32767, 0, 2560},
        {"colour, offset -1 shows the right end", Routine::color, 645, 17, 3, -1, 800, 2, 250},
        {"colour 1x1", Routine::color, 1, 1, 1, 0, 800, 0, 250},
        {"half colour, odd height", Routine::color_half, 75, 33, 2, 0, 800, 0, 250},
        {"half colour wider than the screen", Routine::color_half, 1300, 17, 1, 7, 800, 1, 250},
        {"half colour, one column", Routine::color_half, 3, 5, 1, 0, 800, 0, 0},
        {"mono", Routine::mono, 37, 21, 1, 0, 800, 0, 250},
        {"mono wide, error from the sample", Routine::mono, 700, 12, 3, 5, 800, 1, 250},
        {"half mono, odd height", Routine::mono_half, 75, 33, 2, 0, 800, 0, 250},
        {"half mono wide", Routine::mono_half, 1283, 9, 1, -1, 0, 0, 250},
        {"eighth", Routine::eighth, 300, 150, 1, 0, 800, 0, 250},
        {"eighth wide, Vmax 3", Routine::eighth, 5300, 100, 3, -1, 800, 2, 250},
        {"eighth, short last strip", Routine::eighth, 5, 20, 2, 0, 800, 0, 250},
    };
    for (const ReferenceCase& c : cases) {
      SCOPED_TRACE(c.name);
      // Comes first because it resets the stage and would undo the settings below.
      test::start_picture(run, mode_of(c.routine), c.width, c.height, c.vmax);
      run.settings.left_offset = c.left_offset;
      run.settings.error_limit = c.error_limit;
      run.settings.reduction_algorithm = c.algorithm;
      run.settings.flicker_limit = c.flicker_limit;
      run.settings.clear_mode = 0;
      run.pair_display.palette = kColorPalette;
      // Needed before setup for the half size: setup loads the grey ramp itself only in modes 1
      // and 8, not in mode 2.
      if (!is_color(c.routine)) test::set_grey_ramp(run);
      setup_picture_display(run.pair_display, run.strip_input());
      test::fill_pattern(run);

      const int components = is_color(c.routine) ? 3 : 1;
      test::draw_picture(run, output_of(c.routine), picture_sample, components,
                         c.routine == Routine::eighth ? test::Layout::eighth : test::Layout::full);

      const Expected expected = reference_codes(run, c, run.settings.left_offset);
      // On the heap, as two pages of four planes are a large object for the stack.
      const auto expected_planes = std::make_unique<Planes>();
      Planes& planes = *expected_planes;
      for (int page = 0; page < 2; ++page)
        for (int k = 0; k < 4; ++k)
          for (int offset = 0; offset < kPlaneBytes; ++offset)
            planes[static_cast<size_t>(page)][static_cast<size_t>(k)][static_cast<size_t>(offset)] =
                test::pattern_byte(page, k, offset);
      const int left = 8 * run.pair_display.center_offset;
      for (size_t y = 0; y < expected.codes.size(); ++y) {
        const auto& row = expected.codes[y];
        const int cols = static_cast<int>(row.size());
        const int high_page = static_cast<int>(y % 2);
        // Whole bytes are written: for 37 columns, pixels 37 to 39 become index 0 on both pages
        // instead of keeping the pattern.
        for (int x = 0; x < (cols + 7) / 8 * 8; ++x) {
          const int code = x < cols ? row[static_cast<size_t>(x)] : 0;
          set_pixel(planes, high_page, left + x, static_cast<int>(y), code >> 4);
          set_pixel(planes, 1 - high_page, left + x, static_cast<int>(y), code & 15);
        }
      }

      int differing = 0;
      for (int page = 0; page < 2; ++page)
        for (int k = 0; k < 4; ++k)
          for (int offset = 0; offset < kPlaneBytes; ++offset) {
            const uint8_t want = planes[static_cast<size_t>(page)][static_cast<size_t>(k)][static_cast<size_t>(offset)];
            const uint8_t got = test::plane_byte(run, page, k, offset);
            // The counter rises on every mismatch, but only the first five are described, so a
            // broad failure stays readable.
            if (want != got && differing++ < 5)
              ADD_FAILURE() << "page " << page << " plane " << k << " line " << offset / 80 << " byte " << offset % 80
                            << ": " << int(got) << ", expected " << int(want);
          }
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(run.pair_display.display.drawing_page, 0);
      EXPECT_EQ(run.pair_display.display.display_start, 0);
    }
  });
}

}  // namespace
}  // namespace taviren::display
