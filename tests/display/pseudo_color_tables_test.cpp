// The pseudo-colour tables: which pairs are usable, how pairs of the same
// colour merge, and which pair each colour cell looks up.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "display/picture_setup.h"
#include "display/pseudo_color_tables.h"
#include "driver/settings.h"
#include "strip_fixture.h"
#include "support/run_binary.h"
#include "support/display_stage.h"

namespace taviren::display {
namespace {

using test::set_grey_ramp;

// Each test on a display stage of its own.
class PseudoColorTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { run.settings.detail_level = 0; }
  test::DisplayStage run;
  const PseudoColorTable& table = run.pair_display.pseudo_colors;
  int16_t cell(int r4, int g4, int b4) const { return run.pair_display.pair_lookup[static_cast<size_t>(r4 * 256 + g4 * 16 + b4)]; }
};

// Entry 0 is `a`, every other entry `b`: the usable pairs are then at most
// (0, 0), (1, 0) and (1, 1), the mixture listed only if its flicker passes.
struct TwoColourCase {
  Rgb8 a;
  Rgb8 b;
  int16_t flicker_limit;
  int16_t count;
};

TEST_F(PseudoColorTablesTest, FlickerDecidesWhetherAMixtureIsUsable) {
  const TwoColourCase cases[] = {
      // Grey steps of 17: five apart flicker 10 * (85 >> 4)^2 = 250, six 360.
      {{0, 0, 0}, {85, 85, 85}, 250, 3},
      {{0, 0, 0}, {85, 85, 85}, 249, 2},
      {{0, 0, 0}, {102, 102, 102}, 359, 2},
      {{0, 0, 0}, {102, 102, 102}, 360, 3},
      // A falling difference is floored: 0 - 2 gives -1, flicker 3, not 0.
      {{2, 0, 0}, {0, 0, 0}, 2, 2},
      {{2, 0, 0}, {0, 0, 0}, 3, 3},
      // Green weighs 6, blue 1: (0, 16, 0) flickers 6, (0, 0, 16) 1.
      {{0, 0, 0}, {0, 16, 0}, 5, 2},
      {{0, 0, 0}, {0, 16, 0}, 6, 3},
      {{0, 0, 0}, {0, 0, 16}, 0, 2},
      {{0, 0, 0}, {0, 0, 16}, 1, 3},
  };
  for (const TwoColourCase& c : cases) {
    SetUp();
    run.pair_display.palette.fill(c.b);
    run.pair_display.palette[0] = c.a;
    run.settings.flicker_limit = c.flicker_limit;
    build_pseudo_color_tables(run.pair_display);
    SCOPED_TRACE(testing::Message() << "b = " << int(c.b.red) << "," << int(c.b.green) << "," << int(c.b.blue)
                                    << " -w" << c.flicker_limit);
    ASSERT_EQ(table.count, c.count);
    if (c.count == 3) {
      EXPECT_EQ(table.entries[1].pair_code, 0x10);
    }
  }
}

TEST_F(PseudoColorTablesTest, WithoutFlickerAPaletteOfFourBitColoursGivesPureColoursOnly) {
  // Distinct colours in steps of 17: every mixture differs by 17 or more in
  // some component, which flickers.
  for (int k = 0; k < 16; ++k)
    run.pair_display.palette[static_cast<size_t>(k)] = Rgb8{static_cast<uint8_t>(85 * (k % 4)), static_cast<uint8_t>(17 * (k / 4)),
                                             static_cast<uint8_t>(17 * (k * 7 % 16))};
  run.settings.flicker_limit = 0;
  build_pseudo_color_tables(run.pair_display);
  EXPECT_EQ(table.count, 16);
  for (int i = 0; i < table.count; ++i) EXPECT_EQ(table.entries[static_cast<size_t>(i)].pair_code, 17 * i);
  for (int16_t code : run.pair_display.pair_lookup) EXPECT_EQ(code >> 4, code & 15);
}

TEST_F(PseudoColorTablesTest, PairsOfTheSameColourMergeIntoTheSteadiestEarliestOne) {
  // Pair (1, 0) shows 17 and comes before the pure colour 2, which shows 17
  // too and does not flicker: the pure colour takes the entry over. (2, 1)
  // and (3, 2) both show 25; the later one flickers less (17 >> 4 = 1
  // against -17 >> 4 = -2) and wins. Entry 3 equals entry 1: (1, 1) and
  // (3, 3) tie at flicker 0, and the earlier pair stays.
  run.pair_display.palette.fill(Rgb8{200, 100, 50});
  run.pair_display.palette[0] = Rgb8{0, 0, 0};
  run.pair_display.palette[1] = Rgb8{34, 34, 34};
  run.pair_display.palette[2] = Rgb8{17, 17, 17};
  run.pair_display.palette[3] = Rgb8{34, 34, 34};
  run.settings.flicker_limit = 40;  // (1, 0): 10 * (34 >> 4)^2 = 40
  build_pseudo_color_tables(run.pair_display);

  auto find = [&](int level) -> const PseudoColorEntry* {
    for (int i = 0; i < table.count; ++i) {
      const PseudoColorEntry& e = table.entries[static_cast<size_t>(i)];
      if (e.red == level && e.green == level && e.blue == level) return &e;
    }
    return nullptr;
  };
  const PseudoColorEntry* seventeen = find(17);
  ASSERT_NE(seventeen, nullptr);
  EXPECT_EQ(seventeen->pair_code, 0x22);
  EXPECT_EQ(seventeen->flicker, 0);
  const PseudoColorEntry* thirty_four = find(34);
  ASSERT_NE(thirty_four, nullptr);
  EXPECT_EQ(thirty_four->pair_code, 0x11);
  // (2, 0) shows 8 and flickers 10 * 1^2 = 10.
  const PseudoColorEntry* eight = find(8);
  ASSERT_NE(eight, nullptr);
  EXPECT_EQ(eight->pair_code, 0x20);
  const PseudoColorEntry* twenty_five = find(25);
  ASSERT_NE(twenty_five, nullptr);
  EXPECT_EQ(twenty_five->pair_code, 0x32);
  EXPECT_EQ(twenty_five->flicker, 10);
  // Listed in order of first appearance: black, 17 (from (1, 0)), 34, ...
  EXPECT_EQ(table.entries[0].pair_code, 0x00);
  EXPECT_EQ(seventeen, &table.entries[1]);
  EXPECT_EQ(thirty_four, &table.entries[2]);
  EXPECT_EQ(cell(1, 1, 1), 0x22);  // corner 16: 17 >> 3 = 2 = 2 * 1
}

TEST_F(PseudoColorTablesTest, MixedColourIsTheMeanOfEveryOrderedPair) {
  run.pair_display.palette[5] = Rgb8{255, 0, 7};
  run.pair_display.palette[9] = Rgb8{254, 255, 8};
  build_pseudo_color_tables(run.pair_display);
  for (int code : {0x95, 0x59}) {
    const Rgb8& m = run.pair_display.mixed_colors[static_cast<size_t>(code)];
    EXPECT_EQ(m.red, 254);
    EXPECT_EQ(m.green, 127);
    EXPECT_EQ(m.blue, 7);
  }
  EXPECT_EQ(run.pair_display.mixed_colors[0x99].green, 255);
}

TEST_F(PseudoColorTablesTest, CellsTakeTheNearestPairAtTheirLowestCornerAndTheLowestEntryOnTies) {
  // Entries: black, (32, 0, 0), (0, 0, 255), all pure with -w0. Cell r4 = 1
  // sits at red 16, at distance 3 * 2^2 = 12 from both black and red 32.
  run.pair_display.palette.fill(Rgb8{0, 0, 0});
  run.pair_display.palette[1] = Rgb8{32, 0, 0};
  run.pair_display.palette[2] = Rgb8{0, 0, 255};
  run.settings.flicker_limit = 0;
  build_pseudo_color_tables(run.pair_display);
  ASSERT_EQ(table.count, 3);
  EXPECT_EQ(cell(0, 0, 0), 0x00);
  EXPECT_EQ(cell(1, 0, 0), 0x00);   // tie: the earlier entry
  EXPECT_EQ(cell(2, 0, 0), 0x11);
  EXPECT_EQ(cell(15, 0, 0), 0x11);
  // Blue weighs little: at (0, 0, 15) blue 255 is 1 away, at (2, 0, 8) red
  // 32 is 3 * 0 + (0 - 16)^2 = 256 away and blue 3 * 16 + (31 - 16)^2 = 273.
  EXPECT_EQ(cell(0, 0, 15), 0x22);
  EXPECT_EQ(cell(2, 0, 8), 0x11);
}

TEST_F(PseudoColorTablesTest, AnEmptyPaletteGivesOnePairAndReportsIt) {
  run.console.charset = Charset::sjis;
  run.settings.detail_level = 4;
  testing::internal::CaptureStdout();
  build_pseudo_color_tables(run.pair_display);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), test::sjis("疑似1パレットを使用します。\n"));
  EXPECT_EQ(table.count, 1);
  for (int16_t code : run.pair_display.pair_lookup) ASSERT_EQ(code, 0);

  // Below level 4 nothing is printed.
  SetUp();
  run.settings.detail_level = 3;
  set_grey_ramp(run);
  testing::internal::CaptureStdout();
  build_pseudo_color_tables(run.pair_display);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(table.count, 31);  // 17k and 17k + 8 with the default -w250
}

}  // namespace
}  // namespace taviren::display
