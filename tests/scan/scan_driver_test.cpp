// The scan drivers: the choice of decoder, converter and output for every
// mode and sampling, the strip geometry and MCU rows of real files, the grey
// palette of single-component pictures, the planes' lifetime, and the scans
// that are refused before anything is drawn.
#include <gtest/gtest.h>

#include "display/color_output.h"
#include "display/grey_output.h"
#include "driver/kernel_tables.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/decode/block_decoder.h"
#include "scan/sample_conversion.h"
#include "scan/interleaved_scan.h"
#include "scan/scan_plan.h"
#include "scan/single_scan.h"
#include "support/header_bytes.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/stage_run.h"
#include "support/strip_capture.h"
#include "support/temp_dir.h"

namespace taviren::scan {
namespace {

using Converter = void (*)(ScanRun&, int32_t);
using Output = void (*)(display::ScreenRun&, int32_t);
using Decoder = void (*)(decode::DecodeRun&);

// Horizontal factor first, so {2, 1} is two blocks across and one down. The members are int16_t
// because std::max in set_frame deduces one type for both arguments. The recipes further down take
// test::Sampling, a separate type.
struct Sampling {
  int16_t h;
  int16_t v;
};

// Fills the shared run with just enough of a frame and its scan for a plan to be chosen; no file
// is read. Component ids count from 1, while the last member of a scan entry is the index, from 0.
// With a count of 1 the loop never reaches cb and cr.
void set_frame(int count, Sampling luma, Sampling cb, Sampling cr) {
  // Has to come first: the maxima below grow from whatever value this leaves in them, and the
  // callers set output_mode only after set_frame has returned.
  driver::init_settings(run);
  DecoderState& d = run.decoder;
  d.component_count = static_cast<int16_t>(count);
  const Sampling s[3] = {luma, cb, cr};
  for (int16_t c = 0; c < count; ++c) {
    d.components[static_cast<size_t>(c)] = {static_cast<int16_t>(c + 1), s[c].h, s[c].v, 0, 0};
    d.scan_components[static_cast<size_t>(c)] = {static_cast<int16_t>(c + 1), 0, 0, c};
    d.max_h_sampling = std::max(d.max_h_sampling, s[c].h);
    d.max_v_sampling = std::max(d.max_v_sampling, s[c].v);
  }
}

// Every luminance sampling over chrominance 1x1 takes its converter from
// the run's kernel table, whichever it is.
TEST(ScanPlan, EveryRowOfTheInterleavedTable) {
  for (const KernelLevel level : kernel_levels_here()) {
    SCOPED_TRACE(test::level_name(level));
    // A named object, so that it lives until all the cases of this level have run.
    const test::KernelsFor kernels(run, level);
    const KernelTable& k = run.kernels;
    // Built anew for each level because the expected converters are read from the table of that
    // level. In colour, one chrominance component that is not 1x1 is enough for the general
    // convert_mcu. In mode 1 the direct converter needs luminance at both maxima: 2x1 over a 1x2
    // component has maxima 2 and 2, so its vertical factor falls short and convert_luma is
    // expected. Modes 0 and 2 differ only in the output routine.
    const struct {
      int16_t mode;
      Sampling luma, chroma_1, chroma_2;
      Decoder decoder;
      Converter converter;
      Output output;
      StripContent content;
    } cases[] = {
        {0, {1, 1}, {1, 1}, {1, 1}, decode::decode_mcu, k.convert_mcu_h1v1, display::output_strip_color,
         StripContent::rgb},
        {0, {2, 1}, {1, 1}, {1, 1}, decode::decode_mcu, k.convert_mcu_h2v1, display::output_strip_color,
         StripContent::rgb},
        {0, {2, 2}, {1, 1}, {1, 1}, decode::decode_mcu, k.convert_mcu_h2v2, display::output_strip_color,
         StripContent::rgb},
        {0, {1, 2}, {1, 1}, {1, 1}, decode::decode_mcu, k.converter_for_luma(1, 2), display::output_strip_color,
         StripContent::rgb},
        {0, {2, 1}, {1, 2}, {1, 2}, decode::decode_mcu, convert_mcu, display::output_strip_color, StripContent::rgb},
        {0, {2, 2}, {1, 1}, {2, 1}, decode::decode_mcu, convert_mcu, display::output_strip_color, StripContent::rgb},
        {2, {2, 2}, {1, 1}, {1, 1}, decode::decode_mcu, k.convert_mcu_h2v2, display::output_strip_color_half,
         StripContent::rgb},
        {2, {4, 1}, {1, 1}, {1, 1}, decode::decode_mcu, k.converter_for_luma(4, 1), display::output_strip_color_half,
         StripContent::rgb},
        {1, {2, 2}, {1, 1}, {1, 1}, decode::decode_mcu_luma, convert_luma_direct, display::output_strip_mono,
         StripContent::grey},
        {1, {1, 1}, {2, 2}, {2, 2}, decode::decode_mcu_luma, convert_luma, display::output_strip_mono,
         StripContent::grey},
        {1, {2, 1}, {1, 2}, {1, 1}, decode::decode_mcu_luma, convert_luma, display::output_strip_mono,
         StripContent::grey},
        {8, {2, 2}, {1, 1}, {1, 1}, decode::decode_mcu_dc, convert_dc_eighth, display::output_strip_eighth,
         StripContent::eighth_grey},
        {8, {1, 1}, {1, 1}, {1, 1}, decode::decode_mcu_dc, convert_dc_eighth, display::output_strip_eighth,
         StripContent::eighth_grey},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", luma " << c.luma.h << "x" << c.luma.v << ", chroma "
                                      << c.chroma_1.h << "x" << c.chroma_1.v << " " << c.chroma_2.h << "x"
                                      << c.chroma_2.v);
      set_frame(3, c.luma, c.chroma_1, c.chroma_2);
      run.settings.output_mode = c.mode;
      const ScanPlan plan = interleaved_plan(run.scan_run);
      EXPECT_EQ(plan.decoder, c.decoder);
      // The expected pointer was copied before set_frame ran, so this also relies on init_settings
      // leaving the kernel table's entries as they were.
      EXPECT_EQ(plan.converter, c.converter);
      EXPECT_EQ(plan.output, c.output);
      EXPECT_EQ(plan.content, c.content);
      // The maxima are taken over all components, and may come from different ones: luma 2x1 with
      // chroma 1x2 gives an MCU of 16 by 16.
      EXPECT_EQ(plan.mcu_width, 8 * run.decoder.max_h_sampling);
      EXPECT_EQ(plan.mcu_height, 8 * run.decoder.max_v_sampling);
    }
  }
}

// With one component, colour and monochrome modes expect the same plan, and the full decode_mcu
// rather than decode_mcu_luma, as there is no chrominance to pass over.
TEST(ScanPlan, EveryRowOfTheSingleComponentTable) {
  const struct {
    int16_t mode;
    Decoder decoder;
    Converter converter;
    Output output;
    StripContent content;
  } cases[] = {
      {0, decode::decode_mcu, convert_luma_direct, display::output_strip_mono, StripContent::grey},
      {1, decode::decode_mcu, convert_luma_direct, display::output_strip_mono, StripContent::grey},
      {2, decode::decode_mcu, convert_luma_direct, display::output_strip_mono_half, StripContent::grey},
      {8, decode::decode_mcu_dc, convert_dc_eighth, display::output_strip_eighth, StripContent::eighth_grey},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode);
    // The empty braces give 0x0 factors, which stay out of the maxima because the count is 1.
    set_frame(1, {1, 1}, {}, {});
    run.settings.output_mode = c.mode;
    const ScanPlan plan = single_plan(run.scan_run);
    EXPECT_EQ(plan.decoder, c.decoder);
    EXPECT_EQ(plan.converter, c.converter);
    EXPECT_EQ(plan.output, c.output);
    EXPECT_EQ(plan.content, c.content);
    EXPECT_EQ(plan.mcu_width, 8);
    EXPECT_EQ(plan.mcu_height, 8);
  }
}

// The sampling given is that of the first component; the other two entries stay 1x1, even for a
// greyscale recipe.
test::JpegRecipe picture(int width, int height, int components, test::Sampling sampling) {
  test::JpegRecipe s;
  s.width = width;
  s.height = height;
  s.components = components;
  s.sampling = {{sampling, {1, 1}, {1, 1}}};
  return s;
}

// The strip as the output routine finds it, MCU row by MCU row.
TEST(ScanDrivers, StripGeometryAndMcuRows) {
  // Stride is the width rounded up to whole MCUs, in full-size samples even when the output is
  // reduced. 100 pixels in MCUs of 16 need 7, hence 112, and 50 lines need 4 rows, starting at 0,
  // 16, 32 and 48. With 4x1 sampling an MCU is 32 wide, so 33 pixels take two, or 64. The
  // greyscale picture with 2x2 factors still counts in blocks of 8: 35 pixels give 40, where MCUs
  // of 16 would give 48.
  const struct {
    const char* what;
    test::JpegRecipe recipe;
    int16_t mode;
    int32_t stride;
    int rows;
    std::vector<int> lines;
  } cases[] = {
      {"100x50 sampled 2x2, 1x1, 1x1", picture(100, 50, 3, {2, 2}), 0, 112, 16, {0, 16, 32, 48}},
      {"the same in one-eighth size", picture(100, 50, 3, {2, 2}), 8, 112, 16, {0, 16, 32, 48}},
      {"greyscale 33x9", picture(33, 9, 1, {1, 1}), 0, 40, 8, {0, 8}},
      // A one-component scan is coded block by block, whatever the factors.
      {"greyscale 35x17 with 2x2 factors", picture(35, 17, 1, {2, 2}), 1, 40, 8, {0, 8, 16}},
      {"4x1 sampling, 33x9", picture(33, 9, 3, {4, 1}), 2, 64, 8, {0, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const test::StripCapture got = test::decode_in_process(test::make_jpeg(c.recipe), c.mode);
    // -1 stands for a decode that ran to its end without asking to exit; the messages are printed
    // if it did ask.
    EXPECT_EQ(got.exit_code, -1) << got.out;
    EXPECT_EQ(got.stride, c.stride);
    EXPECT_EQ(got.rows, c.rows);
    EXPECT_EQ(got.strip_lines, c.lines);
    // Released at the end of the scan.
    EXPECT_EQ(run.strip.planes[0], nullptr);
  }
}

// The decode works on the global run, so the palette it settled can be read there afterwards. A
// palette_known other than 0 counts as settled.
TEST(ScanDrivers, GreyscaleSettlesTheGreyPalette) {
  const test::StripCapture got = test::decode_in_process(test::make_jpeg(picture(16, 16, 1, {1, 1})), 0);
  ASSERT_EQ(got.exit_code, -1) << got.out;
  EXPECT_EQ(got.content, StripContent::grey);
  EXPECT_EQ(run.decoder.palette_known, -1);
  for (int i = 0; i < 16; ++i) {
    const Rgb8 e = run.palette[static_cast<size_t>(i)];
    // Sixteen even steps over the whole range: entry 0 is 0, entry 1 is 17 and entry 15 is 255,
    // equal in red, green and blue.
    EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue}), std::vector<int>(3, 17 * i)) << "entry " << i;
  }
}

TEST(ScanDrivers, PlanesAreReleasedWhenDecodingFails) {
  std::vector<uint8_t> file = test::make_jpeg(picture(64, 64, 3, {2, 2}));
  // Half the file keeps the headers and the start of the coded data, so the scan begins and then
  // runs out of bytes.
  file.resize(file.size() / 2);
  const test::StripCapture got = test::decode_in_process(file, 0);
  EXPECT_EQ(got.exit_code, 3);
  // Shows that at least one strip was put out before the failure. Without this, null planes could
  // just mean that the scan had never started.
  EXPECT_FALSE(got.strip_lines.empty());
  for (const auto& plane : run.strip.planes) EXPECT_EQ(plane, nullptr);
}

// Scans the drivers refuse, before the display is set up: no page files.
TEST(ScanDrivers, RefusedScansDrawNothing) {
  using test::Bytes;
  // Three scans of one component each, for a frame that declares three components.
  const Bytes one_at_a_time = test::scan_header({{1, 0x00}}) + test::scan_header({{2, 0x11}}) +
                              test::scan_header({{3, 0x11}});
  // Height comes before width here: 48 lines of 64 pixels, which the program reports as 64 X 48.
  const Bytes four = test::frame_header(0xC0, 8, 48, 64, {{1, 0x11, 0}, {2, 0x11, 1}, {3, 0x11, 1}, {4, 0x11, 1}});
  const Bytes two = test::frame_header(0xC0, 8, 48, 64, {{1, 0x11, 0}, {2, 0x11, 1}});
  // Two rules are covered: a one-component scan of a three-component frame, and an interleaved
  // scan of two or four components. The modes include -m1 and -m8, which show luminance alone,
  // since they are refused just the same.
  const struct {
    const char* what;
    Bytes frame_and_scan;
    const char* mode;
    std::string message;
  } cases[] = {
      {"three one-component scans", test::colour_frame() + one_at_a_time, "-m0",
       test::sjis("Non-interleave はサポートしていません。\n")},
      {"luminance scan only, monochrome", test::colour_frame() + test::scan_header({{1, 0x00}}), "-m1",
       test::sjis("Non-interleave はサポートしていません。\n")},
      {"four components interleaved", four + test::scan_header({{1, 0}, {2, 0x11}, {3, 0x11}, {4, 0x11}}), "-m1",
       test::sjis("色空間が未知なので表示できません。\n")},
      {"two components interleaved", two + test::scan_header({{1, 0}, {2, 0x11}}), "-m8",
       test::sjis("色空間が未知なので表示できません。\n")},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The end marker follows the scan header directly, with no coded data between, so the refusal
    // has to come from the headers alone.
    const std::string name =
        dir.write("refused.jpg", test::soi() + test::small_tables() + c.frame_and_scan + test::eoi());
    const test::RunResult r = test::run_taviren({"-i0", c.mode, "--pages=" + dir.file("page"), name});
    // The whole output is compared, so a further message, or one in another order, fails the test
    // too.
    EXPECT_EQ(r.out, test::output_head(name) + test::sjis("画像サイズ = 64 X 48\n") + c.message);
    EXPECT_EQ(r.exit_code, 4);
    // The directory is shared by all the cases, so a page written by an earlier one would show up
    // here as well.
    EXPECT_FALSE(test::file_exists(dir.file("page-0.png")));
  }
}

}  // namespace
}  // namespace taviren::scan
