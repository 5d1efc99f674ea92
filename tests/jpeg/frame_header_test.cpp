// The frame and scan headers: every refusal with its message and exit code,
// the reports of each detail level, the hand-off of the scan, and silence in
// the second pass.
#include <gtest/gtest.h>

#include "driver/decode_pass.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/frame_header.h"
#include "support/entropy_bytes.h"
#include "support/header_bytes.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/stage_run.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;
using test::colour_frame;
using test::eoi;
using test::frame_header;
using test::scan_header;
using test::sjis;
using test::small_tables;
using test::soi;

using test::kBanner;

struct HeaderCase {
  const char* what;
  Bytes file;
  std::string expected;  // after the banner and the file-name line
  int exit_code;
};

// A file that stops right after its headers: whatever the scan driver would
// read first is never reached when a header is refused.
Bytes headers(const Bytes& frame, const Bytes& scan) { return soi() + small_tables() + frame + scan; }

const Bytes kYCbCrScan = scan_header({{1, 0x00}, {2, 0x11}, {3, 0x11}});

TEST(FrameHeader, RefusalsAgainstTheBinary) {
  const std::string size = sjis("画像サイズ = 64 X 48\n");
  const std::vector<HeaderCase> cases = {
      {"baseline precision 12", headers(frame_header(0xC0, 12, 48, 64, {{1, 0x11, 0}}), {}),
       sjis("データ精度の値(12)が異常です。\n"), 3},
      {"extended precision 12", headers(frame_header(0xC1, 12, 48, 64, {{1, 0x11, 0}}), {}),
       sjis("１２ビット精度は未サポートです。\n"), 3},
      {"width 40000 reads as negative", headers(frame_header(0xC0, 8, 300, 40000, {{1, 0x11, 0}}), {}),
       sjis("画像サイズ(-25536 X 300)が異常です。\n"), 3},
      {"height 0, left to a DNL", headers(frame_header(0xC0, 8, 0, 64, {{1, 0x11, 0}}), {}),
       sjis("画像サイズ(64 X 0)が異常です。\n"), 3},
      {"five components",
       headers(frame_header(0xC0, 8, 48, 64, {{1, 0x11, 0}, {2, 0x11, 0}, {3, 0x11, 0}, {4, 0x11, 0}, {5, 0x11, 0}}),
               {}),
       sjis("コンポーネントの数(5)が多すぎます。\n"), 3},
      {"horizontal 0 (tested before vertical)", headers(frame_header(0xC0, 8, 48, 64, {{1, 0x00, 0}}), {}),
       sjis("水平方向のサンプリング比の値(0)が異常です。\n"), 3},
      {"horizontal 5", headers(frame_header(0xC0, 8, 48, 64, {{1, 0x11, 0}, {2, 0x51, 0}}), {}),
       sjis("水平方向のサンプリング比の値(5)が異常です。\n"), 3},
      {"vertical 0", headers(frame_header(0xC0, 8, 48, 64, {{1, 0x40, 0}}), {}),
       sjis("垂直方向のサンプリング比の値(0)が異常です。\n"), 3},
      {"vertical 5", headers(frame_header(0xC0, 8, 48, 64, {{1, 0x15, 0}}), {}),
       sjis("垂直方向のサンプリング比の値(5)が異常です。\n"), 3},
      {"quantisation table id 4", headers(frame_header(0xC0, 8, 48, 64, {{1, 0x11, 4}}), {}),
       sjis("量子化テーブルＩＤの値(4)が異常です。\n"), 3},
      {"SOF payload of 4097 bytes", soi() + Bytes{0xFF, 0xC0, 0x10, 0x03},
       sjis("SOFのパラメタ域が長すぎます(4097)。\n"), 3},
      {"SOF length field 1", soi() + Bytes{0xFF, 0xC1, 0x00, 0x01}, sjis("SOFのパラメタ域が長すぎます(65535)。\n"), 3},
      // A header cut short reads zeros past its end, not older bytes.
      {"SOF cut after the size", soi() + test::segment(0xC0, Bytes{8, 0, 48, 0, 64, 1}),
       sjis("水平方向のサンプリング比の値(0)が異常です。\n"), 3},
      {"SOS payload of 4097 bytes", headers(colour_frame(), Bytes{0xFF, 0xDA, 0x10, 0x03}),
       size + sjis("SOSのパラメタ域が長すぎます(4097)。\n"), 3},
      {"five scan components", headers(colour_frame(), scan_header({{1, 0}, {2, 0}, {3, 0}, {1, 0}, {2, 0}})),
       size + sjis("スキャンの数(5)が多すぎます。\n"), 3},
      {"DC selector 2", headers(colour_frame(), scan_header({{1, 0x00}, {2, 0x21}, {3, 0x11}})),
       size + sjis("未定義のＤＣハフマンテーブル(2)を使用しています。\n"), 3},
      {"AC selector 15", headers(colour_frame(), scan_header({{1, 0x0F}})),
       size + sjis("未定義のＡＣハフマンテーブル(15)を使用しています。\n"), 3},
      {"component id not in the frame", headers(colour_frame(), scan_header({{1, 0x00}, {9, 0x11}, {3, 0x11}})),
       size + sjis("未定義の成分(9)がスキャンに現れました。\n"), 3},
      {"quantisation table never loaded",
       headers(frame_header(0xC0, 8, 48, 64, {{1, 0x22, 0}, {2, 0x11, 2}, {3, 0x11, 1}}), kYCbCrScan),
       size + sjis("未定義の量子化テーブル(2)を使用しています。\n"), 3},
      {"zero components, a scan naming one", headers(frame_header(0xC0, 8, 48, 64, {}), scan_header({{1, 0x00}})),
       size + sjis("未定義の成分(1)がスキャンに現れました。\n"), 3},
      {"zero components, an empty scan", headers(frame_header(0xC0, 8, 48, 64, {}), scan_header({})),
       size + sjis("Non-interleave はサポートしていません。\n"), 4},
      {"one component, an empty scan", headers(frame_header(0xC0, 8, 48, 64, {{1, 0x11, 0}}), scan_header({})),
       size + sjis("Non-interleave はサポートしていません。\n"), 4},
      {"EOI instead of SOS", soi() + small_tables() + colour_frame() + eoi(),
       size + sjis("いきなりデータが終わってしまいました。SOSがありません。\n"), 0},
      {"a second frame header", headers(colour_frame(), colour_frame()),
       size + sjis("予期しないマーカー(192)が現れました。\n"), 3},
      {"restart marker before the scan", headers(colour_frame(), Bytes{0xFF, 0xD0}),
       size + sjis("予期しないマーカー(208)が現れました。\n"), 3},
  };
  test::TempDir dir;
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::expect_file_run(dir, "header.jpg", c.file, {"-i0", "-m1"}, c.expected, c.exit_code);
  }
}

// The checks pass for sampling factors 1 to 4 in any mix, and a selector byte
// 0x01 means DC table 0 with AC table 1: the scan reaches the driver.
TEST(FrameHeader, AcceptedFieldsReachTheDriver) {
  test::OwnRun own;
  RunState& run = own.run;
  const struct {
    const char* what;
    Bytes frame;
    Bytes scan;
  } cases[] = {
      {"factors 4x1, 1x4, 3x3", frame_header(0xC0, 8, 48, 64, {{1, 0x41, 0}, {2, 0x14, 1}, {3, 0x33, 1}}), kYCbCrScan},
      {"selector 0x01", colour_frame(), scan_header({{1, 0x01}, {2, 0x01}, {3, 0x01}})},
      {"scan order differs from the frame", colour_frame(), scan_header({{3, 0x11}, {1, 0x00}, {2, 0x11}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    driver::init_settings(run);
    run.settings.output_mode = 1;
    // The file ends where the entropy-coded data would start, so the driver
    // runs until its first read.
    const test::FedInput input(run.entropy.input, headers(c.frame, c.scan));
    const std::string out = test::printed([&] { EXPECT_EQ(test::exit_code_of(run, [&] { return driver::decode_pass(run); }), 3); });
    EXPECT_EQ(out, sjis("画像サイズ = 64 X 48\nＪＰＥＧファイルが途中で終りました。\n"));
    EXPECT_TRUE(run.pair_display.display.picture_set_up);
  }
  // The scan entries point at the frame components they name.
  const DecoderState& d = run.entropy.decoder;
  EXPECT_EQ(d.scan_components[0].component, 2);
  EXPECT_EQ(d.scan_components[1].component, 0);
  EXPECT_EQ(d.scan_components[2].dc_table, 1);
  EXPECT_EQ(d.max_h_sampling, 2);
  EXPECT_EQ(d.max_v_sampling, 2);
}

TEST(FrameHeader, FindComponentTakesTheFirstMatch) {
  test::OwnRun own;
  RunState& run = own.run;
  driver::init_settings(run);
  DecoderState& d = run.entropy.decoder;
  d.component_count = 3;
  d.components[0].id = 7;
  d.components[1].id = 0;
  d.components[2].id = 7;
  d.components[3].id = 9;  // beyond component_count
  EXPECT_EQ(jpeg::find_component(run.header_run, 7), 0);
  EXPECT_EQ(jpeg::find_component(run.header_run, 0), 1);
  EXPECT_EQ(jpeg::find_component(run.header_run, 9), -1);
}

// The report lines from the frame header to the end of the run, for a colour
// picture (tables come between SOF and SOS) and a greyscale one.
TEST(FrameHeader, ReportsOfEachDetailLevel) {
  test::JpegRecipe colour;
  colour.width = 40;
  colour.height = 24;
  test::JpegRecipe extended = colour;
  extended.quality = 5;
  extended.force_baseline = false;
  // Written with the default 2x2 factors of JpegRecipe: the report shows the
  // frame's factors, although the scan is decoded block by block.
  test::JpegRecipe grey = colour;
  grey.components = 1;
  const std::string sof0 = "SOF0: Baseline DCT\n" + sjis("    : 画像サイズ 40 X 24\n    : コンポーネント数 3\n");
  const std::string frame3 =
      sjis("    : ｺﾝﾎﾟｰﾈﾝﾄID = 1 , 量子化ﾃｰﾌﾞﾙID = 0 , sampling比 = (2,2)\n"
           "    : ｺﾝﾎﾟｰﾈﾝﾄID = 2 , 量子化ﾃｰﾌﾞﾙID = 1 , sampling比 = (1,1)\n"
           "    : ｺﾝﾎﾟｰﾈﾝﾄID = 3 , 量子化ﾃｰﾌﾞﾙID = 1 , sampling比 = (1,1)\n"
           "    : 最大サンプリング比 = (2,2)\n");
  const std::string sos3 = "SOS : Baseline scan\n" +
                           sjis("    : スキャン数 3\n"
                                "    : ｺﾝﾎﾟｰﾈﾝﾄID = 1 , DCﾊﾌﾏﾝﾃｰﾌﾞﾙID = 0 , ACﾊﾌﾏﾝﾃｰﾌﾞﾙID = 0\n"
                                "    : ｺﾝﾎﾟｰﾈﾝﾄID = 2 , DCﾊﾌﾏﾝﾃｰﾌﾞﾙID = 1 , ACﾊﾌﾏﾝﾃｰﾌﾞﾙID = 1\n"
                                "    : ｺﾝﾎﾟｰﾈﾝﾄID = 3 , DCﾊﾌﾏﾝﾃｰﾌﾞﾙID = 1 , ACﾊﾌﾏﾝﾃｰﾌﾞﾙID = 1\n"
                                "    : Interleave\n");
  const struct {
    const char* what;
    const test::JpegRecipe* recipe;
    const char* level;
    std::string frame_part;  // from the frame header to the first DHT line
    std::string scan_part;   // from the SOS line to the end
  } cases[] = {
      {"-i0", &colour, "-i0", sjis("画像サイズ = 40 X 24\n"), ""},
      {"-i1 waits for a key", &colour, "-i1", sjis("画像サイズ = 40 X 24\n"), ""},
      {"-i2", &colour, "-i2", sof0, "SOS : Baseline scan\nEOI :\n\a"},
      {"-i3", &colour, "-i3", sof0 + frame3, sos3 + "EOI :\n\a"},
      {"-i2 extended", &extended, "-i2",
       "SOF1: Extended sequential DCT\n" + sjis("    : 画像サイズ 40 X 24\n    : コンポーネント数 3\n"),
       "SOS : Baseline scan\nEOI :\n\a"},
      {"-i3 greyscale", &grey, "-i3",
       "SOF0: Baseline DCT\n" + sjis("    : 画像サイズ 40 X 24\n    : コンポーネント数 1\n"
                                     "    : ｺﾝﾎﾟｰﾈﾝﾄID = 1 , 量子化ﾃｰﾌﾞﾙID = 0 , sampling比 = (2,2)\n"
                                     "    : 最大サンプリング比 = (2,2)\n"),
       "SOS : Baseline scan\n" + sjis("    : スキャン数 1\n"
                                      "    : ｺﾝﾎﾟｰﾈﾝﾄID = 1 , DCﾊﾌﾏﾝﾃｰﾌﾞﾙID = 0 , ACﾊﾌﾏﾝﾃｰﾌﾞﾙID = 0\n"
                                      "    : Non-interleave\n") +
           "EOI :\n\a"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = dir.write("report.jpg", test::make_jpeg(*c.recipe));
    const test::RunResult r = test::run_taviren({c.level, "-m1", name});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const std::string head = test::output_head(name);
    ASSERT_EQ(r.out.substr(0, head.size()), head);
    if (c.scan_part.empty()) {
      // Short lines only; the key wait of -i1 sounds the bell.
      EXPECT_EQ(r.out.substr(head.size()), c.frame_part + (c.level[2] == '1' ? "\a" : ""));
      continue;
    }
    const size_t frame = r.out.find("SOF");
    const size_t tables = r.out.find("DHT", frame);
    const size_t scan = r.out.find("SOS");
    ASSERT_NE(frame, std::string::npos);
    ASSERT_NE(scan, std::string::npos);
    EXPECT_EQ(r.out.substr(frame, tables - frame), c.frame_part);
    EXPECT_EQ(r.out.substr(scan), c.scan_part);
  }
}

// The second pass reads the headers again only to move through the file:
// nothing is printed and nothing is checked again.
TEST(FrameHeader, SecondPassPrintsNothing) {
  test::OwnRun own;
  RunState& run = own.run;
  test::JpegRecipe recipe;
  recipe.width = 40;
  recipe.height = 24;
  const Bytes file = test::make_jpeg(recipe);
  driver::init_settings(run);
  run.settings.detail_level = 5;
  run.settings.output_mode = 1;
  {
    const test::FedInput input(run.entropy.input, file);
    EXPECT_NE(test::printed([&] { EXPECT_TRUE(driver::decode_pass(run).ok()); }).find("SOF0"), std::string::npos);
  }
  DecoderState& d = run.entropy.decoder;
  d.pass = 2;
  d.palette_known = -1;
  for (ComponentInfo& c : d.components) c.dc_predictor = 0;
  d.bit_buffer = 0;
  d.bits_left = 0;
  // A scan check of this pass would no longer find the luminance.
  d.components[0].id = 99;
  const test::FedInput input(run.entropy.input, file);
  EXPECT_EQ(test::printed([&] { EXPECT_TRUE(driver::decode_pass(run).ok()); }), "");
  EXPECT_EQ(d.components[0].id, 99);
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A colour picture without palette is read twice (prescan, then display);
// its header lines appear once, from the first pass.
TEST(FrameHeader, TwoPassRunReportsOnce) {
  test::JpegRecipe recipe;
  recipe.width = 40;
  recipe.height = 24;
  test::TempDir dir;
  const std::string name = dir.write("twice.jpg", test::make_jpeg(recipe));
  const test::RunResult detailed = test::run_taviren({"-i3", name});
  EXPECT_EQ(detailed.exit_code, 0) << detailed.out;
  EXPECT_EQ(count_of(detailed.out, "SOF0: Baseline DCT\n"), 1u);
  EXPECT_EQ(count_of(detailed.out, "SOS : Baseline scan\n"), 1u);
  EXPECT_EQ(count_of(detailed.out, "    : Interleave\n"), 1u);
  const test::RunResult brief = test::run_taviren({"-i0", name});
  EXPECT_EQ(brief.exit_code, 0) << brief.out;
  EXPECT_EQ(count_of(brief.out, sjis("画像サイズ = 40 X 24\n")), 1u);
}

}  // namespace
}  // namespace taviren
