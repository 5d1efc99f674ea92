// The converters of one MCU into the strip: the pixel and luminance
// arithmetic on known values, the sample stepping of every sampling ratio,
// the fast converters against the general one, and the one-eighth bytes.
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

struct Sampling {
  int16_t h;
  int16_t v;
};

// A frame of three components (scan entry c names frame component c) and a
// strip two MCUs wide, as a scan driver would have set it up.
void set_up_frame(test::ScanStage& run, Sampling y, Sampling cb, Sampling cr) {
  run.reset();
  DecoderState& d = run.entropy.decoder;
  d.component_count = 3;
  const Sampling s[3] = {y, cb, cr};
  for (int16_t c = 0; c < 3; ++c) {
    d.components[static_cast<size_t>(c)] = {static_cast<int16_t>(c + 1), s[c].h, s[c].v, 0, 0};
    d.scan_components[static_cast<size_t>(c)] = {static_cast<int16_t>(c + 1), 0, 0, c};
    d.max_h_sampling = std::max(d.max_h_sampling, s[c].h);
    d.max_v_sampling = std::max(d.max_v_sampling, s[c].v);
  }
  d.image_width = static_cast<int16_t>(16 * d.max_h_sampling);
  d.image_height = static_cast<int16_t>(8 * d.max_v_sampling);
  for (int p = 0; p < 3; ++p) ASSERT_TRUE(allocate_plane(run.scan_run, p));
}

// Block values as the decoder leaves them, including some ringing past the
// sample range.
void fill_random_blocks(test::ScanStage& run, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> value(-2300, 2300);
  for (auto& component : run.entropy.mcu.blocks)
    for (Block& block : component)
      for (int16_t& v : block) v = static_cast<int16_t>(value(random));
}

std::vector<uint8_t> plane_bytes(test::ScanStage& run, int p) {
  const uint8_t* first = run.strip.planes[static_cast<size_t>(p)].get();
  return std::vector<uint8_t>(first, first + run.strip.rows * run.strip.stride);
}

TEST(ConvertPixel, KnownColours) {
  struct Case {
    int16_t y, cb, cr;
    uint8_t red, green, blue;
  };
  const Case cases[] = {
      {0, 0, 0, 128, 128, 128},          // mid grey
      {16 * 127, 0, 0, 255, 255, 255},   // brightest
      {-2048, 0, 0, 0, 0, 0},            // darkest
      {0, 0, 16 * 127, 255, 38, 128},    // red clamped
      {0, 16 * 127, 0, 128, 85, 255},    // blue clamped
      {0, -16 * 64, -16 * 64, 38, 196, 15},  // nothing clamped
      {-32768, 0, 0, 0, 0, 0},           // Y + 2048 wraps to a negative sum
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "Y=" << c.y << " Cb=" << c.cb << " Cr=" << c.cr);
    const RgbBytes p = convert_pixel(c.y, c.cb, c.cr);
    EXPECT_EQ(p.red, c.red);
    EXPECT_EQ(p.green, c.green);
    EXPECT_EQ(p.blue, c.blue);
  }
}

TEST(LuminanceByte, RoundsTowardZeroAndClamps) {
  const std::pair<int16_t, int> cases[] = {
      {-2048, 1}, {-24, 127}, {-20, 128}, {0, 128}, {8, 129}, {2032, 255},
      {2040, 255}, {3000, 255}, {-2056, 0}, {-4000, 0},
  };
  for (const auto& [v, expected] : cases) EXPECT_EQ(luminance_byte(v), expected) << "v=" << v;
}

// Every source sample covers ceil(Hmax / Hc) output pixels from column 0, and
// output row i reads source row i * Vc / Vmax.
TEST(SampleStepping, EveryRatioAgainstTheClosedForm) {
  test::ScanStage run;
  const struct {
    Sampling luma;
    Sampling max;
  } cases[] = {
      {{2, 1}, {3, 1}},  // 24 output columns from 12 of 16 samples
      {{1, 1}, {2, 1}},  // each sample twice
      {{3, 1}, {4, 1}},  // 32 columns from 16 of 24 samples
      {{1, 1}, {4, 4}}, {{2, 2}, {4, 4}}, {{1, 2}, {1, 3}}, {{4, 4}, {4, 4}}, {{3, 3}, {3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "luma " << c.luma.h << "x" << c.luma.v << " in " << c.max.h << "x" << c.max.v);
    set_up_frame(run, c.luma, c.max, {1, 1});
    fill_random_blocks(run, 7);
    convert_luma(run.scan_run, 0);
    const int repeat = (c.max.h + c.luma.h - 1) / c.luma.h;
    for (int i = 0; i < 8 * c.max.v; ++i) {
      const int s = i * c.luma.v / c.max.v;
      for (int m = 0; m < 8 * c.max.h; ++m) {
        const int n = m / repeat;
        const int16_t v = run.entropy.mcu.blocks[0][static_cast<size_t>((n / 8) * 4 + s / 8)][static_cast<size_t>((s % 8) * 8 + n % 8)];
        ASSERT_EQ(run.strip.row_pointers[0][static_cast<size_t>(i)][m], luminance_byte(v)) << "row " << i << " column " << m;
      }
    }
  }
}

// The converters of the common samplings (of every kernel table) and the
// direct luminance one walk the blocks with pointers; they must give exactly
// what the general converter gives, in the second MCU of the row as well.
TEST(FastConverters, SameBytesAsTheGeneralOnes) {
  test::ScanStage run;
  using Kernel = ConvertKernels::McuConverter ConvertKernels::*;
  const struct {
    const char* what;
    Sampling luma;
    Sampling chroma;
    Kernel kernel;  // or, when null, the one converter below
    void (*direct)(ScanRun&, int32_t);
  } cases[] = {
      {"h1v1", {1, 1}, {1, 1}, &ConvertKernels::convert_mcu_h1v1, nullptr},
      {"h2v1", {2, 1}, {1, 1}, &ConvertKernels::convert_mcu_h2v1, nullptr},
      {"h2v2", {2, 2}, {1, 1}, &ConvertKernels::convert_mcu_h2v2, nullptr},
      {"luma direct 2x2", {2, 2}, {1, 1}, nullptr, convert_luma_direct},
      {"luma direct 4x2", {4, 2}, {1, 1}, nullptr, convert_luma_direct},
      {"luma direct 1x1", {1, 1}, {1, 1}, nullptr, convert_luma_direct},
      // The converters made for every other luminance sampling over
      // chrominance 1 x 1 (3 x 3 stands for the odd ones).
      {"luma 1x2", {1, 2}, {1, 1}, nullptr, converter_for_luma(1, 2)},
      {"luma 1x4", {1, 4}, {1, 1}, nullptr, converter_for_luma(1, 4)},
      {"luma 4x1", {4, 1}, {1, 1}, nullptr, converter_for_luma(4, 1)},
      {"luma 4x2", {4, 2}, {1, 1}, nullptr, converter_for_luma(4, 2)},
      {"luma 2x4", {2, 4}, {1, 1}, nullptr, converter_for_luma(2, 4)},
      {"luma 4x4", {4, 4}, {1, 1}, nullptr, converter_for_luma(4, 4)},
      {"luma 3x1", {3, 1}, {1, 1}, nullptr, converter_for_luma(3, 1)},
      {"luma 3x3", {3, 3}, {1, 1}, nullptr, converter_for_luma(3, 3)},
      {"luma 2x2 made", {2, 2}, {1, 1}, nullptr, converter_for_luma(2, 2)},
  };
  for (const auto& c : cases) {
    // The made converters are colour ones too: compared with convert_mcu.
    const bool made = c.direct != convert_luma_direct && c.kernel == nullptr;
    const bool colour = c.kernel != nullptr || made;
    for (const KernelLevel level :
         c.kernel != nullptr ? kernel_levels_here() : std::vector<KernelLevel>{KernelLevel::plain}) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << test::level_name(level) << " kernels");
      set_up_frame(run, c.luma, c.chroma, c.chroma);
      const int32_t x0 = 8 * run.entropy.decoder.max_h_sampling;
      fill_random_blocks(run, 11);
      for (auto& plane : run.strip.planes) std::fill_n(plane.get(), run.strip.rows * run.strip.stride, 0x5A);
      if (colour) convert_mcu(run.scan_run, x0);
      else convert_luma(run.scan_run, x0);
      std::vector<uint8_t> general[3];
      for (int p = 0; p < 3; ++p) general[p] = plane_bytes(run, p);
      for (int p = 0; p < 3; ++p) std::fill_n(run.strip.planes[static_cast<size_t>(p)].get(), general[p].size(), 0x5A);
      const auto converter = c.kernel != nullptr ? kernel_table(level).convert.*c.kernel : c.direct;
      converter(run.scan_run, x0);
      for (int p = 0; p < (colour ? 3 : 1); ++p) EXPECT_EQ(plane_bytes(run, p), general[p]) << "plane " << p;
    }
  }
}

TEST(ConvertDcEighth, OneBytePerLuminanceBlock) {
  test::ScanStage run;
  // 2x2 luminance: blocks 0, 4 on top and 1, 5 below, each its DC value.
  set_up_frame(run, {2, 2}, {1, 1}, {1, 1});
  const int16_t dc[16] = {-2048, -1024, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t b = 0; b < 16; ++b) run.entropy.mcu.blocks[0][b][0] = dc[b];
  run.entropy.mcu.blocks[1][0][0] = 2000;  // chrominance plays no part
  convert_dc_eighth(run.scan_run, 16);
  const uint8_t* top = run.strip.row_pointers[0][0];
  const uint8_t* bottom = run.strip.row_pointers[0][1];
  EXPECT_EQ((std::vector<int>{top[2], top[3], bottom[2], bottom[3]}),
            (std::vector<int>{luminance_byte(-2048), luminance_byte(16), luminance_byte(-1024), luminance_byte(0)}));
  EXPECT_EQ(top[1], 0);  // nothing left of x0 / 8
  EXPECT_EQ(top[4], 0);  // nor past its Hmax bytes

  // Luminance 1x1 below chrominance 2x2: the one block fills the square.
  set_up_frame(run, {1, 1}, {2, 2}, {2, 2});
  run.entropy.mcu.blocks[0][0][0] = 320;
  convert_dc_eighth(run.scan_run, 0);
  const uint8_t expected = luminance_byte(320);
  EXPECT_EQ((std::vector<int>{run.strip.row_pointers[0][0][0], run.strip.row_pointers[0][0][1],
                              run.strip.row_pointers[0][1][0], run.strip.row_pointers[0][1][1]}),
            (std::vector<int>(4, expected)));
}

}  // namespace
}  // namespace taviren::scan
