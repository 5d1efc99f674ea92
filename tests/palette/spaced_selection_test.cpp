// The second stage of the palette optimiser: the distance, the passes with a
// rising separation, the fill, the final sort and scaling, and the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "palette/optimize_palette.h"
#include "palette/spaced_selection.h"
#include "support/run_binary.h"
#include "support/palette_stage.h"

namespace taviren {
namespace {

struct Rgb4 {
  int r, g, b;
  bool operator==(const Rgb4&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Rgb4& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

uint16_t code(const Rgb4& c) { return static_cast<uint16_t>(c.r * 256 + c.g * 16 + c.b); }

// The CandidateList in this order (keys do not matter to this stage), after
// `fixed` in the first Palette entries.
void offer(test::PaletteStage& run, const std::vector<Rgb4>& candidates, const std::vector<Rgb4>& fixed = {}) {
  run.reset();
  for (size_t i = 0; i < candidates.size(); ++i) run.candidates.entries[i] = {code(candidates[i]), 0};
  run.candidates.count = static_cast<int16_t>(candidates.size());
  for (size_t i = 0; i < fixed.size(); ++i)
    run.palette[i] = {static_cast<uint8_t>(fixed[i].r), static_cast<uint8_t>(fixed[i].g),
                    static_cast<uint8_t>(fixed[i].b)};
  run.candidates.fixed_count = static_cast<int16_t>(fixed.size());
}

// The final palette, back in 4-bit steps; every value must be a multiple of 17.
std::vector<Rgb4> chosen(test::PaletteStage& run) {
  std::vector<Rgb4> out;
  for (const Rgb8& e : run.palette) {
    EXPECT_EQ(e.red % 17 + e.green % 17 + e.blue % 17, 0);
    out.push_back({e.red / 17, e.green / 17, e.blue / 17});
  }
  return out;
}

std::vector<Rgb4> repeated(const Rgb4& c, int times) { return std::vector<Rgb4>(static_cast<size_t>(times), c); }
std::vector<Rgb4> operator+(std::vector<Rgb4> a, const std::vector<Rgb4>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Rgb4 grey(int v) { return {v, v, v}; }

int32_t distance(test::PaletteStage& run, const Rgb4& p, const Rgb4& q) {
  return palette::color_distance(run.settings, static_cast<int16_t>(p.r), static_cast<int16_t>(q.r), static_cast<int16_t>(p.g),
                                 static_cast<int16_t>(q.g), static_cast<int16_t>(p.b), static_cast<int16_t>(q.b));
}

TEST(SpacedSelection, Distance) {
  test::PaletteStage run;
  run.reset();  // chroma_weight 1
  struct Case {
    Rgb4 p, q;
    int32_t d;
  };
  const std::vector<Case> cases = {
      {{3, 4, 5}, {3, 4, 6}, 27},    // one step of blue
      {{3, 4, 5}, {4, 4, 5}, 38},    // of red
      {{3, 4, 5}, {3, 5, 5}, 61},    // of green
      {{11, 0, 0}, {12, 0, 0}, 56},  // 38 plus a quarter for each of the two components above 10
      {{10, 0, 0}, {11, 0, 0}, 47},  // 10 itself is not bright
      {{15, 15, 15}, {15, 15, 14}, 27 + 6 * 6},
      {{7, 7, 7}, {7, 7, 7}, 0},
      {{0, 0, 15}, {15, 15, 0}, 66150},  // blue and yellow, the farthest pair
      {grey(0), grey(15), 22500 + 3 * 5625},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p << " " << c.q);
    EXPECT_EQ(distance(run, c.p, c.q), c.d);
    EXPECT_EQ(distance(run, c.q, c.p), c.d);
  }
}

TEST(SpacedSelection, Brightness) {
  test::PaletteStage run;
  const auto cmp = [](Rgb8 a, Rgb8 b) { return palette::compare_brightness(a, b); };
  EXPECT_EQ(cmp({1, 1, 0}, {0, 0, 3}), 0);   // both 9
  EXPECT_EQ(cmp({0, 0, 3}, {0, 1, 0}), 1);   // 9 against 6: green weighs most
  EXPECT_EQ(cmp({2, 0, 0}, {0, 0, 4}), -1);  // 12 against 16
}

// Routines 1, 3 and 4 seed with the colour and fill with it; 2, 5 and 6 fix
// it as a high-frequency colour and, with no candidate left, repeat it.
TEST(SpacedSelection, OneColorFillsTheWholePalette) {
  test::PaletteStage run;
  for (int16_t routine = 1; routine <= 6; ++routine) {
    SCOPED_TRACE(routine);
    run.reset();
    run.image_width = 640;
    run.image_height = 400;
    run.settings.palette_source = routine;
    run.histogram[0x492] = 4000;
    palette::optimize_palette(run.optimizer());
    EXPECT_EQ(chosen(run), repeated({4, 9, 2}, 16));
  }
}

// Black first in the list: the seed, white joins in the first pass, and the
// fill finds nothing farther than 0, so it takes candidate 0 fourteen times.
TEST(SpacedSelection, BlackAndWhite) {
  test::PaletteStage run;
  run.console.charset = Charset::sjis;
  offer(run, {grey(0), grey(15)});
  run.settings.detail_level = 3;
  testing::internal::CaptureStdout();
  palette::select_spaced_colors(run.optimizer());
  std::string expected;
  for (int i = 0; i < 15; ++i)
    expected += "Palette " + std::string(i < 10 ? " " : "") + std::to_string(i) + " = (  0,  0,  0)\n";
  expected += "Palette 15 = (255,255,255)\n";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
  EXPECT_EQ(chosen(run), repeated(grey(0), 15) + std::vector<Rgb4>{grey(15)});
}

TEST(SpacedSelection, NoReportBelowDetailLevelThree) {
  test::PaletteStage run;
  offer(run, {grey(0), grey(15)});
  run.settings.detail_level = 2;
  testing::internal::CaptureStdout();
  palette::select_spaced_colors(run.optimizer());
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Greys 0..15 then five saturated colours. Pass 1 (D = 1) takes the sixteen
// greys, closest 100 apart (one step among greys up to 10). Pass 2 (D = 100)
// skips the odd greys up to 9 (100 apart, not more) and keeps 11 (175 from
// 10: bright components add), 12..15 (250 apart), and fills up with the five
// colours; now 10 and 11 are closest, 175. Pass 3 (D = 175) drops 11 too and
// runs out at 15 entries; the fill takes the farthest candidate left, grey 11.
TEST(SpacedSelection, PassesRaiseTheSeparationUntilOneFallsShort) {
  test::PaletteStage run;
  std::vector<Rgb4> list;
  for (int v = 0; v < 16; ++v) list.push_back(grey(v));
  const Rgb4 red{15, 0, 0}, green{0, 15, 0}, blue{0, 0, 15}, cyan{0, 15, 15}, magenta{15, 0, 15};
  offer(run, list + std::vector<Rgb4>{red, green, blue, cyan, magenta});
  palette::select_spaced_colors(run.optimizer());
  // Sorted by 3R^2 + 6G^2 + B^2: a grey v weighs 10 v^2.
  const std::vector<Rgb4> expected = {grey(0),  grey(2),  grey(4), blue,     grey(6), grey(8),  red,      magenta,
                                      grey(10), grey(11), green,   grey(12), cyan,    grey(13), grey(14), grey(15)};
  EXPECT_EQ(chosen(run), expected);
}

// Two fixed entries a step apart (100) and candidates all farther apart:
// the pairs of fixed entries are not measured, so the separation rises past
// 100 (six passes here) instead of staying there for ever.
TEST(SpacedSelection, FixedPairsAreNotMeasured) {
  test::PaletteStage run;
  offer(run, {grey(3),
         grey(5),
         grey(7),
         grey(9),
         grey(11),
         grey(13),
         grey(15),
         {15, 0, 0},
         {0, 15, 0},
         {0, 0, 15},
         {0, 15, 15},
         {15, 0, 15},
         {15, 15, 0},
         {8, 0, 0},
         {0, 8, 0},
         {0, 0, 8},
         {8, 8, 0},
         {0, 8, 8}},
        {grey(0), grey(1)});
  palette::select_spaced_colors(run.optimizer());
  const std::vector<Rgb4> expected = {grey(0),    grey(1),     {0, 0, 8},   {8, 0, 0},  {0, 0, 15},  {0, 8, 0},
                                      {0, 8, 8},  grey(7),     {8, 8, 0},   {15, 0, 0}, {15, 0, 15}, grey(11),
                                      {0, 15, 0}, {0, 15, 15}, {15, 15, 0}, grey(15)};
  EXPECT_EQ(chosen(run), expected);
}

// Sixteen fixed colours (the first 16 high-frequency colours in walking
// order) are only sorted; no candidate replaces one.
TEST(SpacedSelection, SixteenFixedColorsStay) {
  test::PaletteStage run;
  run.reset();
  run.image_width = 640;
  run.image_height = 400;
  run.settings.palette_source = 5;
  for (int i = 0; i < 20; ++i) run.histogram[static_cast<size_t>(0xFFF - 200 * i)] = 300;
  run.histogram[0x00F] = 10;  // a main colour, never used
  palette::optimize_palette(run.optimizer());
  EXPECT_EQ(run.candidates.fixed_count, 16);
  std::vector<Rgb4> expected;
  for (int i = 19; i >= 4; --i) {
    const int c = 0xFFF - 200 * i;
    expected.push_back({c >> 8, (c >> 4) & 15, c & 15});
  }
  std::stable_sort(expected.begin(), expected.end(), [](const Rgb4& a, const Rgb4& b) {
    return 3 * a.r * a.r + 6 * a.g * a.g + a.b * a.b < 3 * b.r * b.r + 6 * b.g * b.g + b.b * b.b;
  });
  EXPECT_EQ(chosen(run), expected);
}

// An empty list: the entries after the fixed ones repeat entry 0; with
// nothing fixed either, the palette is a grey ramp.
TEST(SpacedSelection, EmptyCandidateList) {
  test::PaletteStage run;
  offer(run, {}, {{9, 0, 0}, {0, 3, 3}});
  palette::select_spaced_colors(run.optimizer());
  EXPECT_EQ(chosen(run), (std::vector<Rgb4>{{0, 3, 3}} + repeated({9, 0, 0}, 15)));

  offer(run, {});
  palette::select_spaced_colors(run.optimizer());
  std::vector<Rgb4> ramp;
  for (int v = 0; v < 16; ++v) ramp.push_back(grey(v));
  EXPECT_EQ(chosen(run), ramp);
}

}  // namespace
}  // namespace taviren
