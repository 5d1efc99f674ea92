// The port's PNG writer read back by libpng: the same pixels for every kind
// of image it writes, at widths that end inside a packed byte, sizes that
// take many blocks, and a streamed picture larger than the rows held in
// memory.
#include "port/png_files.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/png_read.h"
#include "support/temp_dir.h"

namespace taviren::port {
namespace {

enum class Kind { rgb, grey, indexed16, indexed256, streamed_rgb, made_rgb };

struct Case {
  Kind kind;
  int width, height;
};

TEST(PngFiles, LibpngReadsBackThePixelsWritten) {
  const std::vector<Case> cases = {
      {Kind::rgb, 1, 1},          {Kind::rgb, 641, 3},       {Kind::grey, 7, 5},
      {Kind::indexed16, 5, 3},    {Kind::indexed16, 640, 400}, {Kind::indexed256, 33, 9},
      {Kind::rgb, 300, 300},      {Kind::streamed_rgb, 257, 130}, {Kind::made_rgb, 640, 40},
      // More rows than are held in memory: the rest go through the spool.
      {Kind::streamed_rgb, 2000, 720},
  };
  test::TempDir dir;
  std::mt19937 random(11);
  for (const Case& c : cases) {
    const bool indexed = c.kind == Kind::indexed16 || c.kind == Kind::indexed256;
    const int channels = c.kind == Kind::grey || indexed ? 1 : 3;
    const int entries = c.kind == Kind::indexed16 ? 16 : 256;
    std::vector<uint8_t> pixels(static_cast<size_t>(c.width) * static_cast<size_t>(c.height) * static_cast<size_t>(channels));
    // Smooth with noise, as pictures are, so the filters and codes matter.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint8_t>((i / 7 + random() % 9) % static_cast<size_t>(indexed ? entries : 256));
    std::vector<uint8_t> palette(static_cast<size_t>(entries) * 3);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i * 37);
    const std::string path = dir.file("case.png");
    std::string reason;
    const size_t row_bytes = static_cast<size_t>(c.width) * static_cast<size_t>(channels);
    bool ok = false;
    const RowMaker row = [&](int y, uint8_t* out) {
      std::copy_n(pixels.data() + static_cast<size_t>(y) * row_bytes, row_bytes, out);
    };
    if (indexed) {
      ok = write_indexed_png_rows(path, c.width, c.height, row, palette.data(), entries, reason);
    } else if (c.kind == Kind::streamed_rgb) {
      StreamedPng* png = begin_streamed_png(c.width, 3);
      for (int y = 0; y < c.height; ++y) add_png_row(png, pixels.data() + static_cast<size_t>(y) * row_bytes);
      ok = finish_streamed_png(png, path, reason);
    } else if (c.kind == Kind::made_rgb) {
      ok = write_png_rows(path, c.width, c.height, 3, row, reason);
    } else {
      ok = write_png(path, c.width, c.height, channels, pixels.data(), reason);
    }
    const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " kind " +
                             std::to_string(static_cast<int>(c.kind));
    ASSERT_TRUE(ok) << name << ": " << reason;
    const test::PngImage back = test::read_png(path);
    EXPECT_EQ(back.width, c.width) << name;
    EXPECT_EQ(back.height, c.height) << name;
    EXPECT_EQ(back.channels, channels) << name;
    EXPECT_EQ(back.indexed, indexed) << name;
    EXPECT_TRUE(back.pixels == pixels) << name;
    if (indexed) {
      EXPECT_EQ(back.palette, palette) << name;
    }
  }
}

}  // namespace
}  // namespace taviren::port
