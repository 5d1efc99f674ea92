// The promise of a prepared file: the viewer shows it in one pass, and its
// pages are those of the two-pass run on the original with the same options,
// for every routine and both hints that carry a palette.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prepare/prepare_run.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

struct Picture {
  const char* name;
  std::vector<uint8_t> bytes;
};

std::vector<Picture> pictures() {
  std::vector<Picture> out;
  test::JpegRecipe plain;
  plain.width = 120;
  plain.height = 72;
  out.push_back({"jfif-2x2.jpg", test::make_jpeg(plain)});

  test::JpegRecipe bare = plain;  // no APP0: the hint goes right after SOI
  bare.write_jfif = false;
  bare.sampling = {{{1, 1}, {1, 1}, {1, 1}}};
  bare.restart_interval = 3;
  out.push_back({"bare-1x1-restarts.jpg", test::make_jpeg(bare)});

  // An older hint with another palette, a foreign APP9 and a comment: the
  // old hint must go, or the viewer would take it.
  test::JpegRecipe hinted = plain;
  hinted.width = 700;  // wider than the screen
  hinted.height = 40;
  test::Bytes old_palette;
  for (int i = 0; i < 48; ++i) old_palette.push_back(static_cast<uint8_t>(i * 5));
  const test::Bytes old = test::korva(0x04, old_palette);
  hinted.markers = {{0xE9, test::Bytes(old.begin() + 4, old.end())},
                    {0xE9, test::text_bytes("OTHER app9")},
                    {0xFE, test::text_bytes("a comment")}};
  out.push_back({"old-hint-wide.jpg", test::make_jpeg(hinted)});

  test::JpegRecipe grey = plain;
  grey.components = 1;
  out.push_back({"grey.jpg", test::make_jpeg(grey)});

  test::JpegRecipe grainy = plain;  // many colours: the routines differ
  grainy.pixel = test::grainy_pixel;
  grainy.sampling = {{{2, 1}, {1, 1}, {1, 1}}};
  out.push_back({"grainy-2x1.jpg", test::make_jpeg(grainy)});
  return out;
}

// The original with its old hints taken out, as the viewer's two-pass run
// must see it (the old hint would otherwise give the palette).
std::vector<uint8_t> without_hints(const Picture& p) {
  if (std::string(p.name) != "old-hint-wide.jpg") return p.bytes;
  test::Bytes b(p.bytes);
  const test::SplitJpeg s = test::split_after_app0(b);
  const size_t old_size = 4 + 7 + 48;
  return s.head + test::Bytes(s.rest.begin() + static_cast<long>(old_size), s.rest.end());
}

class RoundTrip : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(RoundTrip, PreparedFileShowsInOnePassAsTheTwoPassRunShowsTheOriginal) {
  const std::vector<std::string>& viewer_options = GetParam();
  const std::vector<Picture> all = pictures();
  test::TempDir dir;
  std::vector<std::string> names;
  for (const Picture& p : all) names.push_back(dir.write(p.name, p.bytes));
  for (const char* hint : {"--hint=palette", "--hint=pairs"}) {
    SCOPED_TRACE(hint);
    std::vector<std::string> args = viewer_options;
    args.push_back(hint);
    args.push_back("--out=" + dir.file(std::string("out") + hint));
    args.insert(args.end(), names.begin(), names.end());
    const test::RunResult r = test::run_prepare(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    for (const Picture& p : all) {
      SCOPED_TRACE(p.name);
      const test::ApiOutcome original = test::view_bytes(without_hints(p), viewer_options);
      const test::ApiOutcome prepared =
          test::view_bytes(test::read_file(dir.file(std::string("out") + hint + "/" + p.name)), viewer_options);
      ASSERT_EQ(original.exit_code, 0);
      ASSERT_EQ(prepared.exit_code, 0);
      EXPECT_EQ(original.passes, std::string(p.name) == "grey.jpg" ? 1 : 2);
      EXPECT_EQ(prepared.passes, 1);
      ASSERT_FALSE(prepared.pages[0].empty());
      EXPECT_TRUE(original.pages[0] == prepared.pages[0]);
      EXPECT_TRUE(original.pages[1] == prepared.pages[1]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(, RoundTrip,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"-p1"},
                                         std::vector<std::string>{"-p2", "-w0"}, std::vector<std::string>{"-p3", "-s1"},
                                         std::vector<std::string>{"-p4", "-v500", "-j100"},
                                         std::vector<std::string>{"-P6", "-w600", "-s2", "-e0"},
                                         std::vector<std::string>{"-p5", "-v40", "-j20"}));

}  // namespace
}  // namespace taviren
