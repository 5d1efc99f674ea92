// Whole runs of colour pictures without palette information: the prescan's
// messages, the palette the optimiser chooses and reports at each detail
// level, the refusal of pictures with too many colours, and how many times
// the file is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::sjis;

using test::kBanner;

std::string head(const std::string& name) { return test::output_head(name); }

std::string palette_lines(const std::vector<std::string>& entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "Palette %2zu = %s\n", i, entries[i].c_str());
    out += line;
  }
  return out;
}

std::vector<std::string> times(int n, const std::string& entry) {
  return std::vector<std::string>(static_cast<size_t>(n), entry);
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Four flat colours, each in the middle of its histogram cell, on MCU edges
// of 64 x 64 pixels sampled 2x2, 1x1, 1x1: A (cell 2, 12, 4) covers 32 of the
// 64 blocks, B (14, 1, 1) 16, C (1, 1, 14) and D (15, 15, 15) 8 each.
void four_colors(int x, int y, uint8_t* out) {
  static const uint8_t a[3] = {40, 200, 72}, b[3] = {232, 24, 24}, c[3] = {24, 24, 232}, d[3] = {248, 248, 248};
  const uint8_t* p = x < 32 ? a : y < 32 ? b : x < 48 ? c : d;
  std::copy(p, p + 3, out);
}

// N = 64 blocks: every used colour is a target and a main colour, and above
// 64 / 16 = 4 a high-frequency colour. Routine 1 seeds with A, the most
// frequent, adds B, C and D, and fills with A. Routine 5 fixes all four in
// walking order (C, A, B, D), has no candidate left and repeats C.
TEST(OptimizerRun, FlatColors) {
  const std::string a = "( 34,204, 68)", b = "(238, 17, 17)", c = "( 17, 17,238)", d = "(255,255,255)";
  const std::string prescan =
      sjis("パレット情報がありませんので、画像をプレスキャンします。\nアナログパレットを最適化します。\n");
  const std::string classes = sjis("4096色中4色使用。うち対象4色、多頻度4色、主構成4色。\n");
  const std::string routine_1 = palette_lines(std::vector<std::string>{c, b} + times(13, a) + times(1, d));
  const std::string routine_5 = palette_lines(times(13, c) + std::vector<std::string>{b, a, d});
  struct Case {
    std::vector<std::string> options;
    std::string expected;  // from the prescan's first line on
  };
  const std::vector<Case> cases = {
      {{"-i3", "-p1"}, prescan + routine_1},
      {{"-i4", "-p1"}, prescan + classes + routine_1},
      {{"-i4", "-p5"}, prescan + classes + routine_5},
      {{"-i3", "-p2"}, prescan + routine_5},  // routine 2 fixes them the same way
      {{"-i2", "-p1"}, prescan},
  };
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 64;
  recipe.quality = 100;
  recipe.pixel = four_colors;
  test::TempDir dir;
  const std::string name = dir.write("flat.jpg", test::make_jpeg(recipe));
  for (const Case& k : cases) {
    SCOPED_TRACE(k.options[0] + " " + k.options[1]);
    std::vector<std::string> args = k.options;
    args.push_back(name);
    const test::RunResult r = test::run_taviren(args);
    EXPECT_EQ(r.exit_code, 0);
    const size_t start = r.out.find(prescan);
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(r.out.substr(start, k.expected.size()), k.expected);
    // The next line comes from the marker walk, not from the optimiser.
    EXPECT_EQ(r.out.find("Palette", start + k.expected.size()), std::string::npos);
  }

  // The short levels: the two prescan lines after the picture size, and
  // nothing from the optimiser.
  const test::RunResult r = test::run_taviren({"-i0", name});
  EXPECT_EQ(r.out, head(name) + sjis("画像サイズ = 64 X 64\n") + prescan);
  EXPECT_EQ(r.exit_code, 0);
}

// A 256 x 256 picture of 1024 blocks, each sampled 1x1 and flat in its own
// colour: with N = 1024 the target threshold is 0, so every colour is a
// target, and only a colour of two blocks is a main colour (above
// 1024 / 700 = 1). 1024 are refused before anything is displayed; with one
// block repeating another, 1023 are accepted.
TEST(OptimizerRun, TooManyTargetColors) {
  const auto picture = [](bool repeat_one) {
    test::JpegRecipe recipe;
    recipe.width = 256;
    recipe.height = 256;
    recipe.quality = 100;
    recipe.sampling = {{{1, 1}, {1, 1}, {1, 1}}};
    recipe.pixel = [repeat_one](int x, int y, uint8_t* out) {
      int block = (y / 8) * 32 + x / 8;
      if (repeat_one && block == 1023) block = 0;
      const int code = block * 4;  // blue 0, 4, 8 or 12
      out[0] = static_cast<uint8_t>((code >> 8) * 16 + 8);
      out[1] = static_cast<uint8_t>(((code >> 4) & 15) * 16 + 8);
      out[2] = static_cast<uint8_t>((code & 15) * 16 + 8);
    };
    return test::make_jpeg(recipe);
  };
  const std::string prescan = sjis(
      "画像サイズ = 256 X "
      "256\nパレット情報がありませんので、画像をプレスキャンします。\nアナログパレットを最適化します。\n");
  test::TempDir dir;

  const std::string refused = dir.write("many.jpg", picture(false));
  for (const char* routine : {"-p1", "-p2", "-p3", "-p4", "-p5", "-p6"}) {
    SCOPED_TRACE(routine);
    const test::RunResult r = test::run_taviren({"-i0", routine, "--pages=" + dir.file("pages"), refused});
    EXPECT_EQ(r.out, head(refused) + prescan + sjis("このデータはパスなの。\n"));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_FALSE(test::file_exists(dir.file("pages-0.png")));
  }
  const test::RunResult detailed = test::run_taviren({"-i4", refused});
  EXPECT_NE(
      detailed.out.find(sjis("4096色中1024色使用。うち対象1024色、多頻度0色、主構成0色。\nこのデータはパスなの。\n")),
      std::string::npos);

  const std::string accepted = dir.write("fewer.jpg", picture(true));
  const test::RunResult r = test::run_taviren({"-i4", "--pages=" + dir.file("pages"), accepted});
  EXPECT_NE(r.out.find(sjis("4096色中1023色使用。うち対象1023色、多頻度0色、主構成1色。\nPalette  0 = ")),
            std::string::npos);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(test::file_exists(dir.file("pages-0.png")));
}

// A landscape: a sky gradient with a sun, green hills with some texture, a
// red house and a lake with ripples.
void landscape(int x, int y, uint8_t* out) {
  const auto put = [out](double r, double g, double b) {
    out[0] = static_cast<uint8_t>(std::clamp(r, 0.0, 255.0));
    out[1] = static_cast<uint8_t>(std::clamp(g, 0.0, 255.0));
    out[2] = static_cast<uint8_t>(std::clamp(b, 0.0, 255.0));
  };
  const double horizon = 110 + 18 * std::sin(x / 37.0) + 7 * std::sin(x / 11.0);
  const double texture = ((x * 7 + y * 13) % 17) - 8;
  if (std::hypot(x - 240, y - 45) < 22) return put(255, 225, 130);
  if (y < horizon) {
    const double t = y / horizon;
    return put(70 + 110 * t, 120 + 90 * t, 200 + 40 * t);
  }
  if (x >= 60 && x < 112 && y >= 150 && y < 190) return put(170 + texture, 45, 30);
  if (x >= 60 && x < 112 && y >= 130 && y < 150 && std::abs(x - 86) < (y - 128) * 1.3) return put(90, 35, 25);
  if (y >= 200) return put(60 + 20 * std::sin(x / 5.0 + y), 90 + 15 * std::sin(y / 3.0), 120 + texture);
  return put(50 + (y - horizon) / 2 + texture, 110 + 40 * std::sin(x / 23.0) + texture, 40 + texture);
}

int brightness(int r, int g, int b) { return 3 * r * r + 6 * g * g + b * b; }

// Every routine chooses 16 different colours in 17-steps, dark to bright, and
// what it reports is what the displaying pass used: the .rgb file written at
// the end holds the same palette in 4-bit steps.
TEST(OptimizerRun, Landscape) {
  test::JpegRecipe recipe;
  recipe.width = 320;
  recipe.height = 240;
  recipe.quality = 85;
  recipe.pixel = landscape;
  test::TempDir dir;
  const std::string name = dir.write("landscape.jpg", test::make_jpeg(recipe));
  std::set<std::vector<int>> palettes;
  for (const char* routine : {"-p1", "-p2", "-p3", "-p4", "-p5", "-p6"}) {
    SCOPED_TRACE(routine);
    const test::RunResult r = test::run_taviren({"-i4", "-f1", routine, name});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_NE(r.out.find(sjis("4096色中")), std::string::npos);
    std::vector<int> values;
    std::set<std::tuple<int, int, int>> distinct;
    int previous = -1;
    for (int i = 0; i < 16; ++i) {
      char label[32];
      std::snprintf(label, sizeof label, "Palette %2d = (", i);
      const size_t at = r.out.find(label);
      ASSERT_NE(at, std::string::npos) << label;
      int red = -1, green = -1, blue = -1;
      ASSERT_EQ(std::sscanf(r.out.c_str() + at + std::string(label).size(), "%d,%d,%d)", &red, &green, &blue), 3);
      for (int v : {red, green, blue}) {
        EXPECT_EQ(v % 17, 0);
        values.push_back(v / 17);
      }
      const int key = brightness(red / 17, green / 17, blue / 17);
      EXPECT_GE(key, previous);
      previous = key;
      distinct.emplace(red, green, blue);
    }
    EXPECT_EQ(distinct.size(), 16u);
    const std::vector<uint8_t> rgb = test::read_file(dir.file("landscape.rgb"));
    EXPECT_EQ(std::vector<int>(rgb.begin(), rgb.end()), values);
    palettes.insert(values);
  }
  // Routines 2, 5 and 6 fix the same high-frequency colours, but the ways of
  // ranking the rest differ: not all six can agree.
  EXPECT_GT(palettes.size(), 1u);
}

// An 8000 x 6000 photo, today's size: N = 750000 blocks, so a
// high-frequency colour covers more than 46875 of them, and its sky 250000,
// counts that 16 bits would wrap (46875 reads as -18661, and every cell
// would pass it). The report gives at most 16 high-frequency colours, and
// the sky's colour is one of them.
TEST(OptimizerRun, ManyMegapixels) {
  test::JpegRecipe recipe;
  recipe.width = 8000;
  recipe.height = 6000;
  recipe.quality = 75;
  recipe.pixel = [](int x, int y, uint8_t* out) {
    if (y < 2000) {
      out[0] = 72, out[1] = 136, out[2] = 200;  // the middle of cell (4, 8, 12)
      return;
    }
    out[0] = static_cast<uint8_t>(x * 255 / 7999);
    out[1] = static_cast<uint8_t>(40 + (y - 2000) * 200 / 3999);
    out[2] = static_cast<uint8_t>(60 + (x + y) % 97);
  };
  test::TempDir dir;
  const std::string name = dir.write("big.jpg", test::make_jpeg(recipe));
  const test::RunResult r = test::run_taviren({"-i4", name});
  ASSERT_EQ(r.exit_code, 0);
  const std::string word = sjis("多頻度");
  const size_t at = r.out.find(word);
  ASSERT_NE(at, std::string::npos);
  int frequent = -1;
  ASSERT_EQ(std::sscanf(r.out.c_str() + at + word.size(), "%d", &frequent), 1);
  EXPECT_GE(frequent, 1);
  EXPECT_LE(frequent, 16);
  EXPECT_NE(r.out.find(" = ( 68,136,204)\n"), std::string::npos);
}

// A file without a picture ends each pass with "画像のないデータです。": a
// colour run in modes 0 and 2 without a palette reads it twice, the modes
// that need no palette and a palette from an .rgb file once.
TEST(OptimizerRun, PassesOverTheFile) {
  const std::string none = sjis("画像のないデータです。\n");
  struct Case {
    const char* option;
    int readings;
  };
  test::TempDir dir;
  const std::string name = dir.write("nothing.jpg", test::soi() + test::eoi());
  dir.write("nothing.rgb", std::vector<uint8_t>(48, 0));
  for (const Case& c : std::vector<Case>{{"-m0", 2}, {"-m2", 2}, {"-m1", 1}, {"-m8", 1}, {"-p0", 1}}) {
    SCOPED_TRACE(c.option);
    const test::RunResult r = test::run_taviren({"-i0", c.option, name});
    std::string expected = head(name);
    for (int i = 0; i < c.readings; ++i) expected += none;
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.exit_code, 0);
  }
}

}  // namespace
}  // namespace taviren
