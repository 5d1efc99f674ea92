// The fast colour and grey output against the plain one: the same strips
// drawn both ways must leave the same pages, the same error lines (every
// entry, also the one past a narrow line's end) and the same sequence of
// display calls. The
// cases reach what the fast path does differently: the error limit (-e0,
// small, default, huge), -s, narrow, exact and wide pictures with offsets,
// half size with odd widths and heights, error lines that start out large
// enough to wrap, a second picture with another palette, which must not be
// drawn with the first picture's tables, widths below the fast path's groups
// of 16, 8 and 4 lines and last strips that leave every smaller count, pictures
// that scroll, and the display both watched by an observer and not (the fast
// path then stores whole runs of bytes), with both builds of the kernel.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/color_output.h"
#include "display/display_model.h"
#include "display/fast_color_lines.h"
#include "display/grey_output.h"
#include "display/picture_setup.h"
#include "strip_fixture.h"
#include "support/display_stage.h"
#include "support/kernel_levels.h"

namespace taviren::display {
namespace {

struct Picture {
  int16_t width;
  int16_t height;
  int16_t left_offset;
  int16_t error_limit;
  int16_t algorithm;
  int16_t flicker_limit;
  uint32_t seed;  // palette, samples and starting error lines
  int16_t vmax = 2;  // strips of 8 * vmax rows
};

struct Outcome {
  std::vector<uint8_t> pages;
  std::vector<int16_t> errors;
  std::vector<int> calls;  // change, a, b of every display call
};

void log_call(void* context, DisplayChange change, int a, int b) {
  auto& calls = *static_cast<std::vector<int>*>(context);
  calls.insert(calls.end(), {static_cast<int>(change), a, b});
}

// Which routine draws the picture, in which output mode, from how many
// components.
struct Output {
  int16_t mode;
  test::StripOutput routine;
  int components;
};

void draw(test::DisplayStage& run, const Picture& p, const Output& out, const DisplayObserver* observer) {
  const int16_t mode = out.mode;
  std::mt19937 random(p.seed);
  test::start_picture(run, mode, p.width, p.height, p.vmax);
  test::fill_pattern(run);
  for (Rgb8& c : run.pair_display.palette)
    c = Rgb8{static_cast<uint8_t>(random()), static_cast<uint8_t>(random()), static_cast<uint8_t>(random())};
  run.settings.left_offset = p.left_offset;
  run.settings.error_limit = p.error_limit;
  run.settings.reduction_algorithm = p.algorithm;
  run.settings.flicker_limit = p.flicker_limit;
  setup_picture_display(run.pair_display, run.strip_input());
  // Leftovers of an earlier picture, some near the ends of the 16-bit range.
  for (auto* line : {&run.pair_display.error_lines.a, &run.pair_display.error_lines.b})
    for (ErrorEntry& e : *line)
      e = random() % 4 == 0 ? ErrorEntry{static_cast<int16_t>(random()), static_cast<int16_t>(random()),
                                         static_cast<int16_t>(random())}
                            : ErrorEntry{static_cast<int16_t>(random() % 1601 - 800), 0,
                                         static_cast<int16_t>(random() % 81 - 40)};
  const uint32_t grain_seed = static_cast<uint32_t>(random());
  run.pair_display.display.observer = observer;  // the set-up's calls are not the output's
  test::draw_picture(run, out.routine,
                     [grain_seed](int c, int x, int y) {
                       const uint32_t n = (static_cast<uint32_t>(x) * 2654435761u) ^
                                          (static_cast<uint32_t>(y) * 40503u) ^ (grain_seed + static_cast<uint32_t>(c));
                       return static_cast<int>((x * (3 + c) + y * 2 + ((n >> 12) & 31)) % 256);
                     },
                     out.components);
  run.pair_display.display.observer = nullptr;
}

Outcome draw_all(const std::vector<Picture>& pictures, const Output& out, KernelLevel level, bool watched) {
  Outcome o;
  const DisplayObserver observer{&o.calls, log_call};
  // One display for all the pictures: each starts from what the one before
  // left in the error lines.
  test::DisplayStage run(level);
  for (const Picture& p : pictures) draw(run, p, out, watched ? &observer : nullptr);
  for (const auto& page : run.pair_display.display.planes)
    for (const auto& plane : page) o.pages.insert(o.pages.end(), plane.begin(), plane.end());
  for (const auto* line : {&run.pair_display.error_lines.a, &run.pair_display.error_lines.b})
    for (const ErrorEntry& e : *line) o.errors.insert(o.errors.end(), {e.red, e.green, e.blue});
  o.calls.insert(o.calls.end(), {run.pair_display.display.drawing_page, run.pair_display.display.display_start});
  return o;
}

void expect_fast_as_plain(const std::vector<std::vector<Picture>>& cases, const std::vector<Output>& outputs) {
  for (const auto& pictures : cases) {
    for (const Output& out : outputs) {
      SCOPED_TRACE(testing::Message() << "mode " << out.mode << ", first picture " << pictures[0].width << "x"
                                      << pictures[0].height << " seed " << pictures[0].seed);
      for (const bool watched : {false, true}) {
        const Outcome plain = draw_all(pictures, out, KernelLevel::plain, watched);
        for (const KernelLevel level : test::fast_levels_here()) {
          SCOPED_TRACE(testing::Message() << (watched ? "with" : "without") << " an observer, "
                                          << test::level_name(level) << " kernels");
          const Outcome fast = draw_all(pictures, out, level, watched);
          EXPECT_TRUE(fast.pages == plain.pages) << "pages differ";
          EXPECT_TRUE(fast.errors == plain.errors) << "error lines differ";
          EXPECT_TRUE(fast.calls == plain.calls) << "display calls differ";
        }
      }
    }
  }
}

TEST(FastColorOutput, DrawsTheSameBytesAsThePlainOutput) {
  // width, height, -o, -e, -s, -w, seed
  const std::vector<std::vector<Picture>> cases = {
      {{640, 48, 0, 800, 0, 250, 1}},
      {{200, 33, 0, 800, 1, 250, 2}},
      {{13, 20, 0, 0, 0, 1000, 3}},
      {{700, 40, 33, 8, 0, 2560, 4}},
      {{1000, 17, -1, 32767, 0, 250, 5}},
      {{641, 35, 1, 100, 2, 0, 6}},
      {{1, 5, 0, 800, 0, 250, 7}},
      {{2, 19, 0, 8, 1, 2560, 12}},
      {{3, 21, 0, 800, 0, 2560, 13}},
      {{4, 35, 0, 16, 0, 1000, 14}},
      {{5, 9, 0, 800, 1, 250, 15, 1}},
      {{29, 27, 0, 40, 1, 1500, 16, 1}},
      // Taller than the screen: the lines scroll (from 801 on at half size).
      {{90, 811, 0, 800, 0, 250, 17}},
      {{1, 818, 0, 800, 0, 250, 18}},
      {{1283, 37, 5, 800, 0, 500, 8}},
      // A negative limit blocks every error (the command line refuses one).
      {{100, 16, 0, -1, 0, 250, 11}},
      // The second picture brings another palette and another width.
      {{300, 32, 0, 800, 0, 250, 9}, {1500, 40, 200, 400, 0, 1200, 10}},
  };
  expect_fast_as_plain(cases, {{0, output_strip_color, 3}, {2, output_strip_color_half, 3}});
}

// The strip output gives the colour kernel groups of 1 to 4, 8 or 16 lines;
// a group of any other size is reduced as consecutive groups of those sizes,
// and must come out as the same lines reduced one at a time.
TEST(FastColorOutput, AGroupOfAnySizeIsItsLinesOneAfterAnother) {
  std::mt19937 random(5);
  CellTable cells;
  for (size_t i = 0; i < cells.code.size(); ++i) {
    cells.code[i] = static_cast<uint8_t>(random());
    for (size_t c = 0; c < 3; ++c) cells.shown3[i][c] = static_cast<int16_t>(3 * (random() % 256));
    cells.shown3[i][3] = 0;
  }
  constexpr int32_t kCols = 97;
  std::array<std::vector<Slot>, kMaxGroupLines> samples;
  for (auto& line : samples) {
    line.resize(kCols);
    for (Slot& s : line) s = Slot{static_cast<int16_t>(random() % 256), static_cast<int16_t>(random() % 256),
                                  static_cast<int16_t>(random() % 256), 0};
  }
  ErrorLines start;
  for (auto* line : {&start.a, &start.b})
    for (ErrorEntry& e : *line)
      e = ErrorEntry{static_cast<int16_t>(random() % 801 - 400), static_cast<int16_t>(random() % 801 - 400),
                     static_cast<int16_t>(random() % 801 - 400)};
  for (const KernelLevel level : test::fast_levels_here()) {
    const KernelTable kernels = kernel_table(level);
    for (const int32_t lines : {5, 7, 13, 15}) {
      const auto reduce = [&](bool one_by_one) {
        ErrorLines e = start;
        std::array<std::array<uint8_t, kCols>, kMaxGroupLines> codes{};
        ColorLineGroup g{lines, kCols, {}, {}, e.a.data(), e.b.data(), 800, false};
        for (size_t j = 0; j < static_cast<size_t>(lines); ++j) {
          g.samples[j] = samples[j].data();
          g.codes[j] = codes[j].data();
        }
        if (!one_by_one) {
          kernels.display.reduce_color_lines(g, cells);
        } else {
          for (int32_t j = 0; j < lines; ++j) {
            ColorLineGroup one = g;
            one.lines = 1;
            one.samples[0] = g.samples[static_cast<size_t>(j)];
            one.codes[0] = g.codes[static_cast<size_t>(j)];
            if (j % 2 == 1) std::swap(one.cur, one.next);
            kernels.display.reduce_color_lines(one, cells);
          }
        }
        std::vector<int16_t> out;
        for (const auto& line : codes) out.insert(out.end(), line.begin(), line.end());
        for (const auto* line : {&e.a, &e.b})
          for (const ErrorEntry& x : *line) out.insert(out.end(), {x.red, x.green, x.blue});
        return out;
      };
      EXPECT_TRUE(reduce(false) == reduce(true)) << lines << " lines, " << test::level_name(level) << " kernels";
    }
  }
}

// The grey output runs up to 16 lines side by side (8 in the SSE2 build):
// strips of 8, 16, 24 and 32 rows cut the lines into runs of every length
// at the ends, and last strips leave odd counts. -e and -w do not apply;
// the starting error lines, some near the ends of the 16-bit range, push
// levels past 0 and 255.
TEST(FastGreyOutput, DrawsTheSameBytesAsThePlainOutput) {
  // width, height, -o, -e, -s, -w, seed, Vmax
  const std::vector<std::vector<Picture>> cases = {
      {{640, 48, 0, 800, 0, 250, 21}},
      {{200, 33, 0, 800, 1, 250, 22}},
      {{13, 20, 0, 800, 0, 250, 23, 1}},
      {{700, 70, 33, 800, 0, 250, 24, 4}},
      {{1000, 53, -1, 800, 2, 250, 25, 3}},
      {{641, 35, 1, 800, 0, 250, 26}},
      {{1, 5, 0, 800, 0, 250, 27}},
      {{2, 19, 0, 800, 1, 250, 28, 1}},
      {{17, 45, 0, 800, 0, 250, 29, 3}},
      {{31, 27, 0, 800, 1, 250, 30, 4}},
      // Taller than the screen: the lines scroll (from 801 on at half size).
      {{90, 811, 0, 800, 0, 250, 31}},
      {{3, 818, 0, 800, 1, 250, 32, 4}},
      {{1283, 37, 5, 800, 0, 250, 33}},
      {{300, 32, 0, 800, 0, 250, 34}, {1500, 40, 200, 800, 1, 250, 35, 3}},
  };
  expect_fast_as_plain(cases, {{1, output_strip_mono, 1}, {2, output_strip_mono_half, 1}});
}

}  // namespace
}  // namespace taviren::display
