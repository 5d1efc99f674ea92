// The fast nearest-pair search against the plain one: for every palette and
// flicker limit below, the tables built with the fast paths on and off must
// be equal, ColorPairLookup cell for cell. The palettes aim at what decides
// a cell: ties between entries (components on a coarse grid, so that many
// entries lie at the same distance from a corner), one usable pair only,
// the full 136 pairs, repeated entries that merge, and limits from 0 to far
// above any flicker, and a negative one that leaves no usable pair.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "display/pseudo_color_tables.h"
#include "driver/settings.h"
#include "support/display_stage.h"
#include "support/kernel_levels.h"

namespace taviren::display {
namespace {

struct Tables {
  MixedColorTable mixed;
  int16_t count;
  std::vector<PseudoColorEntry> entries;
  ColorPairLookup lookup;
};

Tables build(const Palette& palette, int16_t flicker_limit, KernelLevel level) {
  test::DisplayStage run(level);
  run.settings.detail_level = 0;
  run.settings.flicker_limit = flicker_limit;
  run.pair_display.palette = palette;
  run.pair_display.pair_lookup.fill(-1);
  // What a negative limit, with no usable pair, leaves in every cell.
  run.pair_display.pseudo_colors.entries[0].pair_code = 0x37;
  build_pseudo_color_tables(run.pair_display);
  const auto count = static_cast<size_t>(run.pair_display.pseudo_colors.count);
  return Tables{run.pair_display.mixed_colors, run.pair_display.pseudo_colors.count,
                std::vector<PseudoColorEntry>(run.pair_display.pseudo_colors.entries.begin(), run.pair_display.pseudo_colors.entries.begin() + count),
                run.pair_display.pair_lookup};
}

Palette grey_ramp() {
  Palette p{};
  for (size_t k = 0; k < 16; ++k) p[k] = Rgb8{static_cast<uint8_t>(17 * k), static_cast<uint8_t>(17 * k), static_cast<uint8_t>(17 * k)};
  return p;
}

// Components drawn from `levels`: a coarse grid gives many equal distances.
Palette random_palette(uint32_t seed, const std::vector<uint8_t>& levels) {
  std::mt19937 random(seed);
  Palette p{};
  for (Rgb8& c : p) {
    const auto pick = [&] {
      return levels.empty() ? static_cast<uint8_t>(random()) : levels[random() % levels.size()];
    };
    c = Rgb8{pick(), pick(), pick()};
  }
  return p;
}

TEST(FastPairLookup, BuildsTheSameTablesAsThePlainSearch) {
  std::vector<Palette> palettes = {grey_ramp(), Palette{}};
  // Only two colours, each repeated: the pairs merge into three entries.
  Palette two{};
  for (size_t k = 0; k < 16; ++k) two[k] = k % 2 == 0 ? Rgb8{0, 0, 0} : Rgb8{255, 255, 255};
  palettes.push_back(two);
  // Entry 0 repeated in the middle: its pure pair comes after mixtures.
  Palette repeated = random_palette(7, {});
  repeated[9] = repeated[0];
  repeated[15] = repeated[3];
  palettes.push_back(repeated);
  for (uint32_t seed = 1; seed <= 12; ++seed) palettes.push_back(random_palette(seed, {}));
  for (uint32_t seed = 20; seed <= 27; ++seed) palettes.push_back(random_palette(seed, {0, 16, 32, 48, 64, 240, 255}));
  for (uint32_t seed = 30; seed <= 33; ++seed) palettes.push_back(random_palette(seed, {0, 8, 16, 24}));
  for (uint32_t seed = 40; seed <= 43; ++seed) palettes.push_back(random_palette(seed, {0, 17, 34, 51, 68, 85}));

  for (size_t i = 0; i < palettes.size(); ++i) {
    for (const int16_t limit : {int16_t{-1}, int16_t{0}, int16_t{1}, int16_t{250}, int16_t{360}, int16_t{2560},
                                int16_t{32767}}) {
      SCOPED_TRACE(testing::Message() << "palette " << i << ", -w" << limit);
      const Tables plain = build(palettes[i], limit, KernelLevel::plain);
      for (const KernelLevel level : test::fast_levels_here()) {
        SCOPED_TRACE(test::level_name(level));
        const Tables fast = build(palettes[i], limit, level);
        EXPECT_EQ(fast.count, plain.count);
        EXPECT_TRUE(fast.lookup == plain.lookup) << "ColorPairLookup differs";
        ASSERT_EQ(fast.entries.size(), plain.entries.size());
        for (size_t e = 0; e < plain.entries.size(); ++e) {
          const PseudoColorEntry& a = fast.entries[e];
          const PseudoColorEntry& b = plain.entries[e];
          EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue && a.pair_code == b.pair_code &&
                      a.flicker == b.flicker)
              << "entry " << e;
        }
        for (size_t c = 0; c < 256; ++c) {
          const Rgb8& a = fast.mixed[c];
          const Rgb8& b = plain.mixed[c];
          EXPECT_TRUE(a.red == b.red && a.green == b.green && a.blue == b.blue) << "mixed colour " << c;
        }
      }
    }
  }
}

}  // namespace
}  // namespace taviren::display
