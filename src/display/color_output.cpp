// Colour strips onto both pages, full and half size: every pixel becomes the
// usable pair nearest to its colour plus the error that reached it, and the
// rest of the error goes on to the neighbours, unless the incoming error is
// past the limit (-e), which stops it from piling up into streaks.
//
// Two ways to the same bytes: the plain one follows the rule pixel by pixel
// and packs each pixel's bits as it goes; the fast one (the default: every
// table but the plain one has it) reduces up to four lines at a time with one
// look-up per pixel and the three components in one vector register
// (fast_color_lines.h), then packs and writes each line
// (code_line_writer.h), so that the pixel-to-pixel chain carries nothing but
// the error.
#include "display/color_output.h"

#include <array>
#include <cstdint>
#include <cstdlib>

#include "display/code_line_writer.h"
#include "display/color_pixel.h"
#include "display/fast_color_lines.h"
#include "display/line_writer.h"
#include "display/pair_display.h"

namespace taviren::display {
namespace {

ColorRule color_rule(PairDisplay& run) {
  return ColorRule{run.settings.error_limit, run.settings.reduction_algorithm != 0};
}

void clear_next_errors(ErrorEntry* next, int32_t cols) {
  for (int32_t x = 0; x < cols; ++x) next[x] = ErrorEntry{0, 0, 0};
}

// The fast path needs -e to be 0 or more, which the command line ensures.
bool fast_output(PairDisplay& run, ColorRule rule) { return run.kernels.reduce_color_lines != nullptr && rule.error_limit >= 0; }

// Half size: the output line of strip rows i and i + 1.
void mean_slots(const StripInput& strip, int32_t i, int32_t o, int32_t cols, Slot* out) {
  const auto row = [&strip, o](size_t c, int32_t r) { return (*strip.rows)[c][static_cast<size_t>(r)] + o; };
  means_to_slots({row(0, i), row(1, i), row(2, i)}, {row(0, i + 1), row(1, i + 1), row(2, i + 1)}, cols, out);
}

// Up to kMaxGroupLines output lines from line y on, their samples already
// in slots: reduced together, then drawn one after the other, each line
// scrolled into place as it is drawn.
struct FastGroup {
  std::array<std::array<Slot, kScreenWidth>, kMaxGroupLines> samples;
  std::array<std::array<uint8_t, kScreenWidth + 16>, kMaxGroupLines> codes;
};

void reduce_and_draw(PairDisplay& run, const CellTable& cells, int32_t y, int32_t lines, int32_t cols, ColorRule rule,
                     FastGroup& f) {
  const OutputLine first = output_line_at(run, y);
  ColorLineGroup group{lines, cols, {}, {}, first.cur, first.next, rule.error_limit, rule.error_from_sample};
  for (size_t j = 0; j < kMaxGroupLines; ++j) {
    group.samples[j] = f.samples[j].data();
    group.codes[j] = f.codes[j].data();
  }
  if (cols > 0) run.kernels.reduce_color_lines(group, cells);  // no pixel: no error changes, but lines still scroll
  for (int32_t j = 0; j < lines; ++j) draw_codes(run, begin_output_line(run, y + j), cols, f.codes[static_cast<size_t>(j)].data());
}

}  // namespace

void output_strip_color(PairDisplay& run, const StripInput& strip, int32_t y0) {
  const int32_t cols = at_most_screen_width(strip.image_width);
  const int32_t rows = strip_picture_rows(strip, y0);
  const int32_t o = run.settings.left_offset;
  const ColorRule rule = color_rule(run);
  if (fast_output(run, rule)) {
    const CellTable& cells = refresh_cell_table(run);
    FastGroup f;
    const auto row = [&strip, o](size_t c, int32_t i) { return (*strip.rows)[c][static_cast<size_t>(i)] + o; };
    for (int32_t i = 0, lines = 0; i < rows; i += lines) {
      lines = group_lines(rows - i);
      for (int32_t j = 0; j < lines; ++j)
        samples_to_slots(row(0, i + j), row(1, i + j), row(2, i + j), cols, f.samples[static_cast<size_t>(j)].data());
      reduce_and_draw(run, cells, y0 + i, lines, cols, rule, f);
    }
    return;
  }
  for (int32_t i = 0; i < rows; ++i) {
    const OutputLine line = begin_output_line(run, y0 + i);
    clear_next_errors(line.next, cols);
    const uint8_t* red = (*strip.rows)[0][static_cast<size_t>(i)] + o;
    const uint8_t* green = (*strip.rows)[1][static_cast<size_t>(i)] + o;
    const uint8_t* blue = (*strip.rows)[2][static_cast<size_t>(i)] + o;
    ErrorEntry in = line.cur[0];
    draw_line(run, line, cols, [&](int32_t x) { return reduce_color(run.pair_lookup, run.mixed_colors, red[x], green[x], blue[x], line, x, rule, in); });
  }
}

// Each output pixel is the mean of a 2x2 square of the strip: rows i and
// i + 1, columns o + 2x and o + 2x + 1. When the picture's height is odd the
// last square takes its lower row from the rows that fill the last MCU row.
void output_strip_color_half(PairDisplay& run, const StripInput& strip, int32_t y0) {
  const int32_t cols = at_most_screen_width(strip.image_width / 2);
  const int32_t rows = strip_picture_rows(strip, y0);
  const int32_t o = run.settings.left_offset;
  const ColorRule rule = color_rule(run);
  if (fast_output(run, rule)) {
    const CellTable& cells = refresh_cell_table(run);
    FastGroup f;
    for (int32_t i = 0, lines = 0; i < rows; i += 2 * lines) {
      lines = group_lines((rows - i + 1) / 2);  // of the output lines in the rest of the strip
      for (int32_t j = 0; j < lines; ++j) mean_slots(strip, i + 2 * j, o, cols, f.samples[static_cast<size_t>(j)].data());
      reduce_and_draw(run, cells, (y0 + i) / 2, lines, cols, rule, f);
    }
    return;
  }
  for (int32_t i = 0; i < rows; i += 2) {
    const OutputLine line = begin_output_line(run, (y0 + i) / 2);
    clear_next_errors(line.next, cols);
    const auto row = [&strip, i, o](int c, int32_t down) {
      return (*strip.rows)[static_cast<size_t>(c)][static_cast<size_t>(i + down)] + o;
    };
    const uint8_t* r0 = row(0, 0);
    const uint8_t* r1 = row(0, 1);
    const uint8_t* g0 = row(1, 0);
    const uint8_t* g1 = row(1, 1);
    const uint8_t* b0 = row(2, 0);
    const uint8_t* b1 = row(2, 1);
    ErrorEntry in = line.cur[0];
    draw_line(run, line, cols, [&](int32_t x) {
      const int32_t l = 2 * x;
      const int32_t r = r0[l] + r1[l] + r0[l + 1] + r1[l + 1];
      const int32_t gr = g0[l] + g1[l] + g0[l + 1] + g1[l + 1];
      const int32_t b = b0[l] + b1[l] + b0[l + 1] + b1[l + 1];
      return reduce_color(run.pair_lookup, run.mixed_colors, r >> 2, gr >> 2, b >> 2, line, x, rule, in);
    });
  }
}

}  // namespace taviren::display
