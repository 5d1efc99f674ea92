// The first stage of the palette optimiser: the thresholds, the class counts
// and their report, the refusal of pictures with too many target colours, and
// what each selection routine fixes in the palette and offers as candidates.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "common/end_run.h"
#include "common/messages.h"
#include "palette/color_classes.h"
#include "support/run_binary.h"
#include "support/palette_stage.h"

namespace taviren {
namespace {

using palette::classify_colors;

void start(test::PaletteStage& run, int16_t width, int16_t height) {
  run.reset();
  run.image_width = width;
  run.image_height = height;
}

std::vector<std::pair<uint16_t, int32_t>> listed(test::PaletteStage& run) {
  std::vector<std::pair<uint16_t, int32_t>> out;
  for (int i = 0; i < run.candidates.count; ++i)
    out.emplace_back(run.candidates.entries[static_cast<size_t>(i)].color_code,
                     run.candidates.entries[static_cast<size_t>(i)].key);
  return out;
}

std::vector<uint16_t> fixed_codes(test::PaletteStage& run) {
  std::vector<uint16_t> out;
  for (int i = 0; i < run.candidates.fixed_count; ++i) {
    const Rgb8& e = run.palette[static_cast<size_t>(i)];
    out.push_back(static_cast<uint16_t>(e.red * 256 + e.green * 16 + e.blue));
  }
  return out;
}

TEST(ColorClasses, Thresholds) {
  test::PaletteStage run;
  struct Case {
    const char* what;
    int16_t width, height, cutoff_rate, region_selection;
    int32_t block_count;
    int32_t target, main, frequent;
    int16_t region_after;
  };
  const std::vector<Case> cases = {
      {"640 x 400 at the defaults", 640, 400, 2000, 700, 4000, 2, 5, 250, 700},
      // Partly covered blocks count: 641 x 401 is 81 x 51 blocks.
      {"sizes round up to whole blocks", 641, 401, 2000, 700, 4131, 2, 5, 258, 700},
      {"fewer than 16 blocks", 24, 32, 2000, 700, 12, 0, 0, 0, 700},
      {"region selection above the cut-off rate", 640, 400, 2000, 3000, 4000, 2, 2, 250, 2000},
      {"region selection equal to the cut-off rate", 640, 400, 2000, 2000, 4000, 2, 2, 250, 2000},
      {"cut-off rate 16", 640, 400, 16, 700, 4000, 250, 250, 250, 16},
      // Rates below 16 act as 1000 for both thresholds.
      {"cut-off rate 0", 640, 400, 0, 700, 4000, 4, 5, 250, 700},
      {"cut-off rate 0, large region selection", 640, 400, 0, 5000, 4000, 4, 4, 250, 1000},
      {"cut-off rate 15", 640, 400, 15, 700, 4000, 4, 5, 250, 700},
      // 4096 x 4096 blocks: quotients far past 16 bits, which would have
      // wrapped N / 16 to 0 and N / 17 to 3855.
      {"quotients past 16 bits", 32767, 32767, 2000, 17, 16777216, 8388, 986895, 1048576, 17},
      // 8000 x 6000: N / 16 = 46875, which 16 bits read as -18661.
      {"48 megapixels", 8000, 6000, 2000, 700, 750000, 375, 1071, 46875, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start(run, c.width, c.height);
    run.settings.cutoff_rate = c.cutoff_rate;
    run.settings.region_selection = c.region_selection;
    const palette::ColorThresholds t = palette::color_thresholds(run.optimizer());
    EXPECT_EQ(t.block_count, c.block_count);
    EXPECT_EQ(t.target, c.target);
    EXPECT_EQ(t.main, c.main);
    EXPECT_EQ(t.frequent, c.frequent);
    EXPECT_EQ(run.settings.region_selection, c.region_after);
  }
}

// 640 x 400: targets above 2, main colours above 5, high-frequency above 250.
void fill_mixed_histogram(test::PaletteStage& run) {
  run.histogram[0x000] = 300;    // high-frequency
  run.histogram[0xF00] = 260;    // high-frequency
  run.histogram[0x888] = 10;     // main
  run.histogram[0x0F0] = 7;      // main
  run.histogram[0x456] = 7;      // main, as frequent as 0x0F0 and later in walking order
  run.histogram[0x111] = 4;      // target only
  run.histogram[0xFFF] = 4;      // target only
  run.histogram[0x123] = 3;      // target only
  run.histogram[0x00F] = 2;      // used, below every threshold
  run.histogram[0x777] = 40000;  // past 16 bits, and high-frequency like any other
}

TEST(ColorClasses, RoutinesFixAndRankTheColors) {
  test::PaletteStage run;
  // Dark-grey distances: 0xFFF 20164, 0x123 185, 0x111 4.
  // Grey-axis distances: 0x123 6, 0x111 and 0xFFF 0 (walking order kept).
  using List = std::vector<std::pair<uint16_t, int32_t>>;
  struct Case {
    int16_t routine;
    std::vector<uint16_t> fixed;
    List list;
  };
  const List count_keyed_all = {{0x777, 40000}, {0x000, 300}, {0xF00, 260}, {0x888, 10}, {0x0F0, 7},
                                {0x456, 7},     {0x111, 4},   {0xFFF, 4},   {0x123, 3}};
  const std::vector<uint16_t> frequent = {0x000, 0x777, 0xF00};
  const std::vector<Case> cases = {
      {1, {}, count_keyed_all},
      {2, frequent, List(count_keyed_all.begin() + 3, count_keyed_all.end())},
      {3,
       {},
       {{0x777, 40000}, {0x000, 300}, {0xF00, 260}, {0x888, 10}, {0x0F0, 7}, {0x456, 7}, {0xFFF, 20164}, {0x123, 185},
        {0x111, 4}}},
      {4,
       {},
       {{0x777, 40000}, {0x000, 300}, {0xF00, 260}, {0x888, 10}, {0x0F0, 7}, {0x456, 7}, {0x123, 6}, {0x111, 0},
        {0xFFF, 0}}},
      {5, frequent, {{0x888, 10}, {0x0F0, 7}, {0x456, 7}, {0xFFF, 20164}, {0x123, 185}, {0x111, 4}}},
      {6, frequent, {{0x888, 10}, {0x0F0, 7}, {0x456, 7}, {0x123, 6}, {0x111, 0}, {0xFFF, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    start(run, 640, 400);
    run.settings.palette_source = c.routine;
    fill_mixed_histogram(run);
    classify_colors(run.optimizer());
    EXPECT_EQ(fixed_codes(run), c.fixed);
    EXPECT_EQ(listed(run), c.list);
  }
}

TEST(ColorClasses, ClassCountsReportedAtDetailLevelFour) {
  test::PaletteStage run;
  run.console.charset = Charset::sjis;
  for (const int16_t level : {3, 4}) {
    SCOPED_TRACE(level);
    start(run, 640, 400);
    run.settings.detail_level = level;
    fill_mixed_histogram(run);
    testing::internal::CaptureStdout();
    classify_colors(run.optimizer());
    const std::string line = level >= 4 ? "4096色中10色使用。うち対象9色、多頻度3色、主構成6色。\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), test::sjis(line));
  }
}

// `targets` cells above the target threshold, the first `frequent` of them
// high-frequency colours, in a 640 x 400 picture.
void fill_targets(test::PaletteStage& run, int targets, int frequent) {
  for (int i = 0; i < targets; ++i) run.histogram[static_cast<size_t>(i * 4)] = i < frequent ? 300 : 3;
}

TEST(ColorClasses, AtMost1023TargetColorsAreAccepted) {
  test::PaletteStage run;
  run.console.charset = Charset::sjis;
  for (int16_t routine = 1; routine <= 6; ++routine) {
    SCOPED_TRACE(routine);
    const bool fixes = routine == 2 || routine == 5 || routine == 6;

    start(run, 640, 400);
    run.settings.palette_source = routine;
    fill_targets(run, 1023, 10);
    classify_colors(run.optimizer());
    EXPECT_EQ(run.candidates.fixed_count, fixes ? 10 : 0);
    EXPECT_EQ(run.candidates.count, fixes ? 1013 : 1023);

    // The routine's fixed colours do not count off: 1024 is refused even
    // where only 1014 would be listed, and nothing is listed. The message
    // shows at every level.
    start(run, 640, 400);
    run.settings.palette_source = routine;
    run.settings.detail_level = 0;
    fill_targets(run, 1024, 10);
    run.candidates.count = 7;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(classify_colors(run.optimizer()));
    EXPECT_EQ(run.candidates.count, 7);
    EXPECT_FALSE(palette::optimize_palette(run.optimizer()));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // the run's driver says why
  }
}

// A frame drawn in black keeps black in the palette: fixed first, in every
// routine, whether it covers many blocks or a few. Where it is a
// high-frequency colour anyway (0x000 with 300 blocks here) the routines
// that fix those fix the same colours as without the frame; the candidate
// lists never change.
TEST(ColorClasses, BlackKeptForAFrame) {
  test::PaletteStage run;
  for (int16_t routine = 1; routine <= 6; ++routine) {
    SCOPED_TRACE(routine);
    const bool fixes = routine == 2 || routine == 5 || routine == 6;
    for (const uint32_t black_blocks : {300u, 3u, 0u}) {
      SCOPED_TRACE(black_blocks);
      const auto classify = [&](bool keeps_black) {
        start(run, 640, 400);
        run.settings.palette_source = routine;
        fill_mixed_histogram(run);
        run.histogram[0x000] = black_blocks;
        run.keeps_black = keeps_black;
        EXPECT_TRUE(classify_colors(run.optimizer()));
        return std::make_pair(fixed_codes(run), listed(run));
      };
      const auto without = classify(false);
      const auto with = classify(true);
      std::vector<uint16_t> fixed = {0x000};
      if (fixes) fixed.insert(fixed.end(), {0x777, 0xF00});
      EXPECT_EQ(with.first, fixed);
      if (fixes && black_blocks == 300) {
        EXPECT_EQ(with.first, without.first);
      }
      EXPECT_EQ(with.second, without.second);
    }
  }
}

// A picture of 4096 x 4096 blocks: N / 16 = 1048576, N / 700 = 23967,
// N / 2000 = 8388, each far past 16 bits, keep their order, and so do counts
// that large; a count above any picture's (a caller's histogram) ranks
// first.
TEST(ColorClasses, LargeCountsKeepTheirClasses) {
  test::PaletteStage run;
  using List = std::vector<std::pair<uint16_t, int32_t>>;
  struct Case {
    int16_t routine;
    std::vector<uint16_t> fixed;
    List list;
  };
  const std::vector<Case> cases = {
      {1, {}, {{0xFFF, INT32_MAX}, {0x000, 2000000}, {0x123, 30000}, {0x456, 9000}}},
      {5, {0x000, 0xFFF}, {{0x123, 30000}, {0x456, 1685}}},  // 0x456 by its dark-grey distance
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.routine);
    start(run, 32767, 32767);
    run.settings.palette_source = c.routine;
    run.histogram[0x000] = 2000000;  // high-frequency
    run.histogram[0x123] = 30000;    // main
    run.histogram[0x456] = 9000;     // target
    run.histogram[0x789] = 8000;     // used only
    run.histogram[0xFFF] = UINT32_MAX;
    ASSERT_TRUE(classify_colors(run.optimizer()));
    EXPECT_EQ(fixed_codes(run), c.fixed);
    EXPECT_EQ(listed(run), c.list);
  }
}

TEST(ColorClasses, Weights) {
  test::PaletteStage run;
  run.reset();  // chroma_weight 1
  struct Case {
    int16_t r, g, b, dark, grey;
  };
  const std::vector<Case> cases = {
      {1, 1, 1, 4, 0},                                 // the dark grey itself is nearest
      {0, 0, 0, 64, 0},                                // black
      {15, 15, 15, 20164, 0},                          // white: far from dark grey, on the grey axis
      {1, 2, 3, 185, 6},      {15, 0, 15, 8329, 450},  // the most saturated colours
      {0, 15, 0, 12349, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    EXPECT_EQ(palette::dark_distance_weight(run.settings, c.r, c.g, c.b), c.dark);
    EXPECT_EQ(palette::grey_distance_weight(c.r, c.g, c.b), c.grey);
  }
}

TEST(ColorClasses, KeysSortLargestFirst) {
  test::PaletteStage run;
  const auto cmp = [](int32_t a, int32_t b) { return palette::compare_key_descending({0, a}, {1, b}); };
  EXPECT_EQ(cmp(3, 7), 1);
  EXPECT_EQ(cmp(7, 3), -1);
  EXPECT_EQ(cmp(5, 5), 0);
  EXPECT_EQ(cmp(65536, 32768), -1);  // counts past 16 bits
  // Keys of opposite signs whose difference would overflow.
  EXPECT_EQ(cmp(INT32_MAX, INT32_MIN), -1);
  EXPECT_EQ(cmp(INT32_MIN, INT32_MAX), 1);
}

}  // namespace
}  // namespace taviren
