// The viewer run again and again in one program, as the fuzzer and the tests
// do: a run without --decoded after one with it must not be told strips, nor
// write (or fail to write) the picture the earlier run asked for; and the
// next run that asks again gets a whole file of its own.
#include <gtest/gtest.h>

#include "support/in_process_run.h"
#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

TEST(RunOutputsRerun, ARunWithoutDecodedWatchesNoStripsAndWritesNothing) {
  test::JpegRecipe recipe;
  recipe.width = 40;
  recipe.height = 24;
  const std::vector<uint8_t> jpeg = test::make_jpeg(recipe);
  test::InProcessViewer viewer;
  const std::string decoded = viewer.dir.file("decoded.png");

  const test::InProcessResult first = viewer.run("-i0 -m1 --decoded", jpeg);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_TRUE(first.decoded);
  EXPECT_EQ(first.strips, 2);  // 24 lines, in MCU rows of 16
  EXPECT_EQ(first.err, "");

  const test::InProcessResult second = viewer.run("-i0 -m1", jpeg);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.strips, 0);
  EXPECT_EQ(second.err, "");
  EXPECT_FALSE(test::file_exists(decoded));

  // Asked again in colour: the file is this run's picture alone.
  const test::InProcessResult third = viewer.run("-i0 --decoded", jpeg);
  EXPECT_EQ(third.exit_code, 0);
  EXPECT_EQ(third.strips, 2);
  EXPECT_EQ(third.err, "");
  const test::PngImage png = test::read_png(decoded);
  EXPECT_EQ(png.width, 40);
  EXPECT_EQ(png.height, 24);
  EXPECT_EQ(png.channels, 3);
}

}  // namespace
}  // namespace taviren
