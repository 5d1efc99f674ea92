// The prescan: one colour per luminance-sized block counted from the DC
// values, with the block chosen per component by its sampling, the
// conversion's clamping and the counters that do not wrap; and the refusal of
// pictures whose colour space is unknown.
#include "scan/prescan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/settings.h"
#include "support/header_bytes.h"
#include "support/run_binary.h"
#include "support/kernel_levels.h"
#include "support/scan_stage.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::sjis;

constexpr int16_t value_of(int sample) { return static_cast<int16_t>(16 * (sample - 128)); }

// A colour frame with these sampling factors (H * 16 + V) and zeroed blocks.
void start_frame(test::ScanStage& run, std::array<int, 3> sampling) {
  run.reset();
  DecoderState& d = run.entropy.decoder;
  d.component_count = 3;
  for (size_t c = 0; c < 3; ++c) {
    d.components[c].h_sampling = static_cast<int16_t>(sampling[c] >> 4);
    d.components[c].v_sampling = static_cast<int16_t>(sampling[c] & 15);
    d.max_h_sampling = std::max(d.max_h_sampling, d.components[c].h_sampling);
    d.max_v_sampling = std::max(d.max_v_sampling, d.components[c].v_sampling);
  }
}

void set_dc(test::ScanStage& run, int c, int h, int v, int16_t value) {
  run.entropy.mcu.blocks[static_cast<size_t>(c)][static_cast<size_t>(h * 4 + v)][0] = value;
}

std::vector<std::pair<int, int>> used_cells(test::ScanStage& run) {
  std::vector<std::pair<int, int>> out;
  for (int code = 0; code < 4096; ++code)
    if (run.histogram[static_cast<size_t>(code)] != 0) out.emplace_back(code, run.histogram[static_cast<size_t>(code)]);
  return out;
}

// Greys 8, 40, 72, 104 fall into the middle of cells 0x000, 0x222, 0x444 and
// 0x666 (a grey y lands in (y >> 4, y >> 4, y >> 4)).
TEST(Prescan, OneSamplePerLuminanceSizedBlock) {
  test::ScanStage run;
  // 2x2 luminance, 1x1 chrominance: four samples sharing one Cb and Cr block.
  start_frame(run, {0x22, 0x11, 0x11});
  set_dc(run, 0, 0, 0, value_of(8));
  set_dc(run, 0, 1, 0, value_of(40));
  set_dc(run, 0, 0, 1, value_of(72));
  set_dc(run, 0, 1, 1, value_of(104));
  scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
  scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
  EXPECT_EQ(used_cells(run), (std::vector<std::pair<int, int>>{{0x000, 2}, {0x222, 2}, {0x444, 2}, {0x666, 2}}));

  // 1x1 luminance under 2x2 chrominance: the one luminance block for all
  // four samples, each with its own Cb block. Cb +64 lifts blue by 113 and
  // lowers green by 22 (241 and 106); Cb -64 gives blue 15 and green 150.
  start_frame(run, {0x11, 0x22, 0x22});
  set_dc(run, 0, 0, 0, value_of(128));
  set_dc(run, 1, 1, 0, 16 * 64);
  set_dc(run, 1, 0, 1, -16 * 64);
  scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
  EXPECT_EQ(used_cells(run), (std::vector<std::pair<int, int>>{{0x86F, 1}, {0x888, 2}, {0x890, 1}}));

  // 2x1 luminance, 1x2 chrominance: luminance by column, Cr by row.
  start_frame(run, {0x21, 0x12, 0x12});
  set_dc(run, 0, 0, 0, value_of(40));
  set_dc(run, 0, 1, 0, value_of(104));
  set_dc(run, 2, 0, 1, 16 * 16);  // second row: red up by 22, green down by 11
  scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
  // Top row 40 and 104 grey; bottom row (62, 29, 40) and (126, 93, 104).
  EXPECT_EQ(used_cells(run), (std::vector<std::pair<int, int>>{{0x222, 1}, {0x312, 1}, {0x666, 1}, {0x756, 1}}));
}

TEST(Prescan, ConversionClampsAndCountersDoNotWrap) {
  test::ScanStage run;
  struct Case {
    const char* what;
    int16_t y, cb, cr;
    int code;
  };
  const std::vector<Case> cases = {
      {"mid grey", 0, 0, 0, 0x888},
      {"white", value_of(255), 0, 0, 0xFFF},
      {"black", value_of(0), 0, 0, 0x000},
      {"red above 255", 0, 0, 16 * 127, 0xF28},                   // 255, 38, 128
      {"red below 0", 0, 0, -16 * 128, 0x0D8},                    // 0, 220, 128
      {"blue above 255", 0, 16 * 127, 0, 0x85F},                  // 128, 85, 255
      {"green below 0", value_of(0), 16 * 127, 16 * 127, 0xB0E},  // 178, 0, 225
      // The extremes of what decode_mcu_dc stores: the sums stay far inside
      // 16 bits, so nothing wraps round to the other end.
      {"bright, red up, blue down", 4095, -4096, 4095, 0xFF0},
      {"dark, red down, blue up", -4096, 4095, -4096, 0x00F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    start_frame(run, {0x11, 0x11, 0x11});
    set_dc(run, 0, 0, 0, c.y);
    set_dc(run, 1, 0, 0, c.cb);
    set_dc(run, 2, 0, 0, c.cr);
    scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
    EXPECT_EQ(used_cells(run), (std::vector<std::pair<int, int>>{{c.code, 1}}));
  }

  // A flat sky of a photo covers more blocks than 16 bits count.
  start_frame(run, {0x11, 0x11, 0x11});
  run.histogram[0x888] = 65535;
  scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
  EXPECT_EQ(run.histogram[0x888], 65536u);
  scan::count_mcu_colors(run.entropy.mcu, scan::mcu_samples(run.entropy.decoder), run.histogram);
  EXPECT_EQ(run.histogram[0x888], 65537u);
}

// Interleaved scans of other than three components are refused before the
// prescan says anything.
TEST(Prescan, UnknownColorSpace) {
  using test::FrameComponent;
  using test::ScanEntry;
  const std::vector<std::vector<uint8_t>> ids = {{1, 2}, {1, 2, 3, 4}};
  test::TempDir dir;
  for (const auto& list : ids) {
    SCOPED_TRACE(list.size());
    std::vector<FrameComponent> frame;
    std::vector<ScanEntry> scan;
    for (uint8_t id : list) {
      frame.push_back({id, 0x11, 0});
      scan.push_back({id, 0x00});
    }
    const std::string name =
        dir.write("four.jpg", test::soi() + test::small_tables() + test::frame_header(0xC0, 8, 16, 16, frame) +
                                  test::scan_header(scan) + test::Bytes(32, 0) + test::eoi());
    const test::RunResult r = test::run_taviren({"-i0", name});
    EXPECT_EQ(r.out, test::output_head(name) +
                         sjis("画像サイズ = 16 X 16\n色空間が未知なので表示できません。\n"));
    EXPECT_EQ(r.exit_code, 4);
  }
}

}  // namespace
}  // namespace taviren
