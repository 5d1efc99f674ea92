// Grey strips onto both pages, for the monochrome mode, greyscale pictures and
// the one-eighth preview. The palette is the grey ramp 17 * k, so the pair
// for a level is worked out directly instead of looked up: two neighbouring
// ramp entries, or one twice, give 31 levels. Every incoming error is taken;
// there is no limit here.
//
// Two ways to the same bytes, as for the colour output: the plain one pixel
// by pixel, and the fast one (the default: every kernel table but the plain
// one has it), which reduces up to sixteen lines at a time, one in each lane
// of a vector register (fast_grey_lines.h), then packs and writes each line
// (code_line_writer.h).
#include "display/grey_output.h"

#include <array>
#include <cstdint>

#include "display/code_line_writer.h"
#include "display/fast_grey_lines.h"
#include "display/line_writer.h"

namespace taviren::display {
namespace {

// Only the first value of each error entry carries the grey error.
void clear_next_errors(ErrorEntry* next, int32_t cols) {
  for (int32_t x = 0; x < cols; ++x) next[x].red = 0;
}

// Grey sample s at column x of the line, reached by the error `in`, which
// leaves as the error reaching x + 1. v = s + in / 8 picks entries
// a = (v + 8) / 17 and b = (v + 16) / 17, the pair showing ((a + b) * 17) / 2:
//   v = 17k       gives a = b = k          (shown 17k)
//   v = 17k + 1..8  gives a = k, b = k + 1 (shown 17k + 8)
//   v = 17k + 9..16 gives a = b = k + 1    (shown 17k + 17)
// so v = 8 shows 8 with the pair (0, 1) and v = 9 shows 17. b, the brighter
// member, is the high one.
inline uint32_t reduce_grey(int32_t s, const OutputLine& line, int32_t x, bool error_from_sample, int16_t& in) {
  const int32_t v = limit_to_level(s + (in >> 3));
  const int32_t a = (v + 8) / 17;
  const int32_t b = (v + 16) / 17;
  const int32_t shown = ((a + b) * 17) >> 1;
  in = diffuse(line.cur[x + 1].red, line.next[x].red, line.next[x + 1].red, (error_from_sample ? s : v) - shown);
  return static_cast<uint32_t>(b * 16 + a);
}

bool error_from_sample(PairDisplay& run) { return run.settings.reduction_algorithm != 0; }

const uint8_t* grey_row(PairDisplay& run, const StripInput& strip, int32_t i) {
  return (*strip.rows)[0][static_cast<size_t>(i)] + run.settings.left_offset;
}

bool fast_output(PairDisplay& run) { return run.kernels.reduce_grey_lines != nullptr; }

// Up to kMaxGreyGroupLines output lines from line y on: reduced together,
// then drawn one after the other, each line scrolled into place as it is
// drawn.
struct FastGreyGroup {
  std::array<const uint8_t*, kMaxGreyGroupLines> samples;
  std::array<std::array<uint8_t, kScreenWidth>, kMaxGreyGroupLines> means;  // half size
  std::array<std::array<uint8_t, kScreenWidth + 16>, kMaxGreyGroupLines> codes;
};

void reduce_and_draw(PairDisplay& run, int32_t y, int32_t lines, int32_t cols, FastGreyGroup& f) {
  const OutputLine first = output_line_at(run, y);
  GreyLineGroup group{lines, cols, f.samples, {}, first.cur, first.next, error_from_sample(run)};
  for (size_t j = 0; j < kMaxGreyGroupLines; ++j) group.codes[j] = f.codes[j].data();
  if (cols > 0) run.kernels.reduce_grey_lines(group);  // no pixel: no error changes, but lines still scroll
  for (int32_t j = 0; j < lines; ++j) draw_codes(run, begin_output_line(run, y + j), cols, f.codes[static_cast<size_t>(j)].data());
}

}  // namespace

void output_strip_mono(PairDisplay& run, const StripInput& strip, int32_t y0) {
  const int32_t cols = at_most_screen_width(strip.image_width);
  const int32_t rows = strip_picture_rows(strip, y0);
  if (fast_output(run)) {
    FastGreyGroup f;
    for (int32_t i = 0; i < rows; i += kMaxGreyGroupLines) {
      const int32_t lines = rows - i < kMaxGreyGroupLines ? rows - i : kMaxGreyGroupLines;
      for (int32_t j = 0; j < lines; ++j) f.samples[static_cast<size_t>(j)] = grey_row(run, strip, i + j);
      reduce_and_draw(run, y0 + i, lines, cols, f);
    }
    return;
  }
  const bool from_sample = error_from_sample(run);
  for (int32_t i = 0; i < rows; ++i) {
    const OutputLine line = begin_output_line(run, y0 + i);
    clear_next_errors(line.next, cols);
    const uint8_t* grey = grey_row(run, strip, i);
    int16_t in = line.cur[0].red;
    draw_line(run, line, cols, [&](int32_t x) { return reduce_grey(grey[x], line, x, from_sample, in); });
  }
}

// As output_strip_color_half: the mean of rows i, i + 1 and columns
// o + 2x, o + 2x + 1.
void output_strip_mono_half(PairDisplay& run, const StripInput& strip, int32_t y0) {
  const int32_t cols = at_most_screen_width(strip.image_width / 2);
  const int32_t rows = strip_picture_rows(strip, y0);
  if (fast_output(run)) {
    FastGreyGroup f;
    for (int32_t i = 0; i < rows; i += 2 * kMaxGreyGroupLines) {
      const int32_t left = (rows - i + 1) / 2;  // output lines in the rest of the strip
      const int32_t lines = left < kMaxGreyGroupLines ? left : kMaxGreyGroupLines;
      for (int32_t j = 0; j < lines; ++j) {
        const auto at = static_cast<size_t>(j);
        grey_means(grey_row(run, strip, i + 2 * j), grey_row(run, strip, i + 2 * j + 1), cols, f.means[at].data());
        f.samples[at] = f.means[at].data();
      }
      reduce_and_draw(run, (y0 + i) / 2, lines, cols, f);
    }
    return;
  }
  const bool from_sample = error_from_sample(run);
  for (int32_t i = 0; i < rows; i += 2) {
    const OutputLine line = begin_output_line(run, (y0 + i) / 2);
    clear_next_errors(line.next, cols);
    const uint8_t* upper = grey_row(run, strip, i);
    const uint8_t* lower = grey_row(run, strip, i + 1);
    int16_t in = line.cur[0].red;
    draw_line(run, line, cols, [&](int32_t x) {
      const int32_t l = 2 * x;
      return reduce_grey((upper[l] + lower[l] + upper[l + 1] + lower[l + 1]) >> 2, line, x, from_sample, in);
    });
  }
}

// The strip of the one-eighth mode holds one sample per block in its first
// rows, one row per block row; each is one output line, picture line
// y0 / 8 + i.
void output_strip_eighth(PairDisplay& run, const StripInput& strip, int32_t y0) {
  const int32_t cols = at_most_screen_width((strip.image_width + 7) / 8);
  const int32_t lines = eighth_strip_lines(strip, y0);
  const bool from_sample = error_from_sample(run);
  for (int32_t i = 0; i < lines; ++i) {
    const OutputLine line = begin_output_line(run, y0 / 8 + i);
    clear_next_errors(line.next, cols);
    const uint8_t* grey = grey_row(run, strip, i);
    int16_t in = line.cur[0].red;
    draw_line(run, line, cols, [&](int32_t x) { return reduce_grey(grey[x], line, x, from_sample, in); });
  }
}

}  // namespace taviren::display
