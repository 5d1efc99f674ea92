// A photograph-like picture (tests/data/hillside.jpg: sky, clouds, rock,
// grass, a path and a tree with a sensor's grain, painted by
// tools/make-test-photo and coded by cjpeg at quality 85, 2x2) shown end to
// end by the binary in several modes. Its two pages and their palette are
// pinned by digest: any change to what the viewer draws from a real picture,
// however small, shows here, where the hand-made pictures of the other tests
// may not reach it. The decoded picture of the same run must be
// libjpeg-turbo's decode of the file within the bounds of rounding.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/strip_capture.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// FNV-1a, 64 bits.
uint64_t digest(const std::vector<uint8_t>& bytes) {
  uint64_t h = 14695981039346656037u;
  for (const uint8_t b : bytes) h = (h ^ b) * 1099511628211u;
  return h;
}

test::DecodedImage decoded_of(const test::PngImage& png) {
  return {png.width, png.height, png.channels, png.pixels};
}

TEST(GoldenPhoto, PagesAndPaletteAsPinnedAndTheDecodedPictureAsTheReference) {
  const test::TempDir dir;
  const std::vector<uint8_t> jpeg = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/tests/data/hillside.jpg");
  ASSERT_FALSE(jpeg.empty());
  const std::string picture = dir.write("hillside.jpg", jpeg);
  // For -p0: 16 colours of the picture's kinds, in the file's 0..15 steps.
  dir.write("hillside.rgb", std::vector<uint8_t>{0,  0,  0,  15, 15, 15, 8,  11, 15, 12, 13, 15, 5,  5,  5,  9,  8,  7,
                             12, 10, 8,  6,  4,  3,  3,  6,  2,  5,  9,  3,  8,  12, 4,  2,  4,  1,
                             10, 12, 14, 7,  7,  8,  11, 9,  6,  4,  8,  10});

  struct Case {
    const char* what;
    std::vector<std::string> options;
    uint64_t pages[2];
    uint64_t palette;
    bool colour;  // the decoded picture is RGB, else grey
    bool eighth;  // ... at one-eighth size
  };
  const Case cases[] = {
      {"colour, palette from a prescan", {},
       {0x87251413e84c3d45, 0xc177648fc292deb2}, 0x864f321c0de042d7, true, false},
      {"colour, -p0 with its .rgb file", {"-p0"},
       {0xf32cb4ed9315304d, 0xdb37fdf3aec9b60c}, 0xf5fb40d46d8d7607, true, false},
      {"colour, half size, -s2 -e300", {"-m2", "-s2", "-e300"},
       {0x755cff8d59600d39, 0x7c816c5aeb7f3722}, 0x864f321c0de042d7, true, false},
      {"monochrome", {"-m1"},
       {0x5b24c8a8ca19cf87, 0x47aa54ac47b00d80}, 0x818e28d3cdac4b55, false, false},
      {"one-eighth size", {"-m8"},
       {0xab8f7a54613cc05e, 0x7c534b38f9b2e76c}, 0x818e28d3cdac4b55, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"--display=none", "-i0", "--pages=" + dir.file("page"),
                                     "--decoded=" + dir.file("decoded.png")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(picture);
    const test::RunResult r = test::run_taviren(args);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

    for (int page = 0; page < 2; ++page) {
      const test::PngImage shown = test::read_png(dir.file("page-" + std::to_string(page) + ".png"));
      ASSERT_TRUE(shown.indexed);
      ASSERT_EQ(shown.width, 640);
      ASSERT_EQ(shown.height, 400);
      EXPECT_EQ(digest(shown.pixels), c.pages[page]) << "page " << page;
      if (page == 0) {
        EXPECT_EQ(digest(shown.palette), c.palette) << "palette";
      }
    }
    const test::PngImage decoded = test::read_png(dir.file("decoded.png"));
    ASSERT_GT(decoded.width, 0);
    test::expect_like_reference(jpeg, decoded_of(decoded), c.colour, c.eighth);
  }
}

}  // namespace
}  // namespace taviren
