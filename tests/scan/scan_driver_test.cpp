// The scan drivers: the pixels every mode and sampling decodes to on every
// kernel table, the strip geometry and MCU rows of real files, the grey
// palette of single-component pictures, the planes' lifetime, and the scans
// that are refused before anything is drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "driver/run_state.h"
#include "support/every_table.h"
#include "support/header_bytes.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/stage_run.h"
#include "support/strip_capture.h"
#include "support/temp_dir.h"

namespace taviren::scan {
namespace {

// Smooth colours that stay clear of the ends of the sample range, where the
// viewer and the reference may rightly differ.
void smooth_pixel(int x, int y, uint8_t* out) {
  out[0] = static_cast<uint8_t>(128 + 80 * std::sin(x / 11.0 + y / 23.0));
  out[1] = static_cast<uint8_t>(120 + 70 * std::cos(x / 15.0 - y / 9.0));
  out[2] = static_cast<uint8_t>(110 + 60 * std::sin((x + y) / 7.0));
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

// Every output mode over every sampling whose MCUs a scan driver decodes,
// converts or reduces in a way of its own (each converter made for a
// luminance sampling over chrominance 1x1, the general converter, the
// luminance-only and the DC-only decode, one component), on every kernel
// table this processor runs: the strips the pass tells its observer hold
// what libjpeg-turbo decodes from the file, in the colour space and size
// the mode asks for. A driver that took another table's converter, another
// sampling's, the colour converter for a grey mode or the full decode for
// the one-eighth picture would show here as pixels out of place.
TEST(ScanDrivers, EveryModeAndSamplingDecodesToTheReferenceOnEveryTable) {
  test::OwnRun own;
  RunState& run = own.run;
  const struct {
    int16_t mode;
    int components;
    test::Sampling luma, chroma_1, chroma_2;
  } cases[] = {
      {0, 3, {1, 1}, {1, 1}, {1, 1}}, {0, 3, {2, 1}, {1, 1}, {1, 1}}, {0, 3, {2, 2}, {1, 1}, {1, 1}},
      {0, 3, {1, 2}, {1, 1}, {1, 1}}, {0, 3, {2, 4}, {1, 1}, {1, 1}}, {0, 3, {2, 1}, {1, 2}, {1, 2}},
      {0, 3, {2, 2}, {1, 1}, {2, 1}}, {2, 3, {2, 2}, {1, 1}, {1, 1}}, {2, 3, {4, 1}, {1, 1}, {1, 1}},
      {1, 3, {2, 2}, {1, 1}, {1, 1}}, {1, 3, {1, 1}, {2, 2}, {2, 2}}, {1, 3, {2, 1}, {1, 2}, {1, 1}},
      {8, 3, {2, 2}, {1, 1}, {1, 1}}, {8, 3, {1, 1}, {1, 1}, {1, 1}}, {0, 1, {1, 1}, {1, 1}, {1, 1}},
      {1, 1, {2, 2}, {1, 1}, {1, 1}}, {2, 1, {1, 1}, {1, 1}, {1, 1}}, {8, 1, {1, 2}, {1, 1}, {1, 1}},
  };
  test::on_every_table(run, [&](KernelLevel) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", " << c.components << " components, luma "
                                      << c.luma.h << "x" << c.luma.v << ", chroma " << c.chroma_1.h << "x"
                                      << c.chroma_1.v << " " << c.chroma_2.h << "x" << c.chroma_2.v);
      test::JpegRecipe recipe = picture(83, 45, c.components, c.luma);
      recipe.sampling = {{c.luma, c.chroma_1, c.chroma_2}};
      recipe.pixel = smooth_pixel;
      const std::vector<uint8_t> file = test::make_jpeg(recipe);
      const test::StripCapture got = test::decode_in_process(run, file, c.mode);
      ASSERT_EQ(got.exit_code, -1) << got.out;
      const bool colour = c.components == 3 && (c.mode == 0 || c.mode == 2);
      const bool eighth = c.mode == 8;
      EXPECT_EQ(got.content, colour ? StripContent::rgb : eighth ? StripContent::eighth_grey : StripContent::grey);
      test::expect_like_reference(file, got.image, colour, eighth);
    }
  });
}

// The strip as the output routine finds it, MCU row by MCU row.
TEST(ScanDrivers, StripGeometryAndMcuRows) {
  test::OwnRun own;
  RunState& run = own.run;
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
    const test::StripCapture got = test::decode_in_process(run, test::make_jpeg(c.recipe), c.mode);
    EXPECT_EQ(got.exit_code, -1) << got.out;
    EXPECT_EQ(got.stride, c.stride);
    EXPECT_EQ(got.rows, c.rows);
    EXPECT_EQ(got.strip_lines, c.lines);
    // Released at the end of the scan.
    EXPECT_EQ(run.strip.planes[0], nullptr);
  }
}

TEST(ScanDrivers, GreyscaleSettlesTheGreyPalette) {
  test::OwnRun own;
  RunState& run = own.run;
  const test::StripCapture got = test::decode_in_process(run, test::make_jpeg(picture(16, 16, 1, {1, 1})), 0);
  ASSERT_EQ(got.exit_code, -1) << got.out;
  EXPECT_EQ(got.content, StripContent::grey);
  EXPECT_EQ(run.entropy.decoder.palette_known, -1);
  for (int i = 0; i < 16; ++i) {
    const Rgb8 e = run.pair_display.palette[static_cast<size_t>(i)];
    EXPECT_EQ((std::vector<int>{e.red, e.green, e.blue}), std::vector<int>(3, 17 * i)) << "entry " << i;
  }
}

TEST(ScanDrivers, PlanesAreReleasedWhenDecodingFails) {
  test::OwnRun own;
  RunState& run = own.run;
  std::vector<uint8_t> file = test::make_jpeg(picture(64, 64, 3, {2, 2}));
  file.resize(file.size() / 2);
  const test::StripCapture got = test::decode_in_process(run, file, 0);
  EXPECT_EQ(got.exit_code, 3);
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
