// Progressive and arithmetic-coded files: prepared as the baseline file of
// their coefficients with the hint in it, which the viewer shows in one pass
// with the pages of the viewer's own conversion; with the viewer's bounds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "port/conversion_cost.h"
#include "prepare/prepare_run.h"
#include "support/costly_jpeg.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

int frame_marker(const std::vector<uint8_t>& jpeg) { return port::conversion_cost(jpeg.data(), jpeg.size()).frame_marker; }

TEST(Conversion, ProgressiveAndArithmeticFilesBecomeBaselineWithTheHint) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 120;
  recipe.height = 72;
  recipe.pixel = test::grainy_pixel;
  recipe.markers = {{0xFE, test::text_bytes("kept")}};
  const std::vector<uint8_t> baseline = test::make_jpeg(recipe);
  const struct {
    const char* name;
    bool progressive;
    bool arithmetic;
  } kinds[] = {{"progressive.jpg", true, false}, {"arithmetic.jpg", false, true}, {"both.jpg", true, true}};
  std::vector<std::string> args = {"--out=" + dir.file("out")};
  for (const auto& k : kinds) {
    recipe.progressive = k.progressive;
    recipe.arithmetic = k.arithmetic;
    args.push_back(dir.write(k.name, test::make_jpeg(recipe)));
  }
  args.push_back(dir.write("baseline.jpg", baseline));
  const test::RunResult r = test::run_prepare(args);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("taviren-prepare: 4 prepared (3 converted to baseline), 0 failed (", 0), 0u) << r.out;

  // The viewer's own two-pass run of the baseline file is what its
  // conversion of each of them shows.
  const test::ApiOutcome original = test::view_bytes(baseline, {});
  ASSERT_EQ(original.exit_code, 0);
  EXPECT_EQ(original.passes, 2);
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.name);
    const std::vector<uint8_t> prepared = test::read_file(dir.file(std::string("out/") + k.name));
    EXPECT_EQ(frame_marker(prepared), 0xC0);
    const std::string bytes(prepared.begin(), prepared.end());
    EXPECT_NE(bytes.find(std::string("KORVA\0\x04", 7)), std::string::npos);
    EXPECT_NE(bytes.find("kept"), std::string::npos);
    const test::ApiOutcome shown = test::view_bytes(prepared, {});
    ASSERT_EQ(shown.exit_code, 0);
    EXPECT_EQ(shown.passes, 1);
    EXPECT_TRUE(shown.pages[0] == original.pages[0]);
    EXPECT_TRUE(shown.pages[1] == original.pages[1]);
  }

  // --strip takes the segments out and keeps the coding.
  const test::RunResult stripped = test::run_prepare({"--strip", "--out=" + dir.file("strip"), dir.file("both.jpg")});
  EXPECT_EQ(stripped.exit_code, 0) << stripped.err;
  EXPECT_EQ(frame_marker(test::read_file(dir.file("strip/both.jpg"))), 0xCA);
}

// What the viewer refuses to convert, taviren-prepare refuses too, as
// quickly and saying the same.
TEST(Conversion, FilesThatWouldCostTooMuchFailAtOnce) {
  test::TempDir dir;
  std::vector<std::string> args = {"--out=" + dir.file("out")};
  const std::vector<test::CostlyFile> files = test::hostile_files();
  for (const test::CostlyFile& f : files) args.push_back(dir.write(f.name, f.bytes));
  const test::RunResult r = test::run_prepare(args);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out.rfind("taviren-prepare: 0 prepared, 3 failed (", 0), 0u) << r.out;
  for (const test::CostlyFile& f : files) {
    const std::string file = dir.file(f.name);
    const test::RunResult viewer = test::run_taviren({"--display=none", "-i0", file});
    const std::string reason = viewer.err.substr(viewer.err.find(": it is ") + 2);
    EXPECT_NE(r.err.find("taviren-prepare: " + file + ": not prepared: " + reason), std::string::npos) << r.err;
  }
  EXPECT_LT(r.processor_seconds, 0.5);
  EXPECT_LT(r.peak_kilobytes, 300 * 1024);
  EXPECT_TRUE(test::names_in(dir.file("out")).empty());

  // --max-memory raises the bound here too.
  const std::string two_mb = dir.write("two.jpg", test::with_frame_size(test::small_grey(true, false), 1024, 1024));
  EXPECT_EQ(test::run_prepare({"--max-memory=1", "--out=" + dir.file("low"), two_mb}).exit_code, 1);
  EXPECT_EQ(test::run_prepare({"--max-memory=2", "--out=" + dir.file("enough"), two_mb}).exit_code, 0);
}

}  // namespace
}  // namespace taviren
