// The converters made for each luminance sampling over chrominance 1 x 1, of
// every kernel table, against the general converter: block values over the
// whole 16-bit range (so that every sum and product wraps somewhere) and in
// the decoder's usual range, in the second MCU of a strip row, whose
// neighbours must stay as they were.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "driver/kernel_tables.h"
#include "driver/settings.h"
#include "scan/sample_conversion.h"
#include "scan/strip_buffer.h"
#include "support/kernel_levels.h"
#include "support/scan_stage.h"

namespace taviren::scan {
namespace {

// A frame sampled h x v, 1 x 1, 1 x 1 and a strip three MCUs wide.
void set_up_frame(test::ScanStage& run, int16_t h, int16_t v) {
  run.reset();
  DecoderState& d = run.entropy.decoder;
  d.component_count = 3;
  for (int16_t c = 0; c < 3; ++c) {
    d.components[static_cast<size_t>(c)] = {static_cast<int16_t>(c + 1), c == 0 ? h : int16_t{1},
                                            c == 0 ? v : int16_t{1}, 0, 0};
    d.scan_components[static_cast<size_t>(c)] = {static_cast<int16_t>(c + 1), 0, 0, c};
  }
  d.max_h_sampling = h;
  d.max_v_sampling = v;
  d.image_width = static_cast<int16_t>(24 * h);
  d.image_height = static_cast<int16_t>(8 * v);
  for (int p = 0; p < 3; ++p) ASSERT_TRUE(allocate_plane(run.scan_run, p));
}

void fill_blocks(test::ScanStage& run, uint32_t seed, int low, int high) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(low, high);
  for (auto& component : run.entropy.mcu.blocks)
    for (Block& block : component)
      for (int16_t& x : block) x = static_cast<int16_t>(value(random));
}

std::vector<uint8_t> planes_after(test::ScanStage& run, void (*converter)(ScanRun&, int32_t), int32_t x0) {
  const size_t size = static_cast<size_t>(run.strip.rows) * static_cast<size_t>(run.strip.stride);
  for (auto& plane : run.strip.planes) std::fill_n(plane.get(), size, 0x5A);
  converter(run.scan_run, x0);
  std::vector<uint8_t> bytes;
  for (auto& plane : run.strip.planes) bytes.insert(bytes.end(), plane.get(), plane.get() + size);
  return bytes;
}

TEST(LumaSampledConverters, SameBytesAsTheGeneralOneOnEveryTable) {
  test::ScanStage run;
  const struct {
    const char* what;
    int low, high;
  } ranges[] = {{"decoder range", -2300, 2300}, {"whole 16-bit range", -32768, 32767}};
  for (int16_t h = 1; h <= 4; ++h) {
    for (int16_t v = 1; v <= 4; ++v) {
      set_up_frame(run, h, v);
      const int32_t x0 = 8 * h;
      for (const auto& range : ranges) {
        fill_blocks(run, static_cast<uint32_t>(h * 5 + v), range.low, range.high);
        const std::vector<uint8_t> general = planes_after(run, convert_mcu, x0);
        for (const KernelLevel level : kernel_levels_here()) {
          SCOPED_TRACE(testing::Message() << "luma " << h << "x" << v << ", " << range.what << ", "
                                          << test::level_name(level));
          const McuConverter made = kernel_table(level).convert.converter_for_luma(h, v);
          ASSERT_NE(made, nullptr);
          EXPECT_TRUE(planes_after(run, made, x0) == general);
        }
      }
    }
  }
  for (const KernelLevel level : kernel_levels_here()) {
    EXPECT_EQ(kernel_table(level).convert.converter_for_luma(0, 1), nullptr);
    EXPECT_EQ(kernel_table(level).convert.converter_for_luma(2, 5), nullptr);
  }
}

}  // namespace
}  // namespace taviren::scan
