// The lossless conversion of progressive and arithmetic-coded files, as the
// viewer, taviren-prepare and the page call it.
#include "port/transcode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/jpeg_maker.h"

namespace taviren {
namespace {

TEST(Transcode, OnlyFramesThatABaselineFileCanHoldAreConverted) {
  test::JpegRecipe recipe;
  recipe.width = 32;
  recipe.height = 16;
  const std::vector<uint8_t> baseline = test::make_jpeg(recipe);
  EXPECT_EQ(port::transcode(baseline.data(), baseline.size()).outcome, port::Transcoded::Outcome::as_it_is);
  const std::vector<uint8_t> junk = {1, 2, 3, 4, 5};
  EXPECT_EQ(port::transcode(junk.data(), junk.size()).outcome, port::Transcoded::Outcome::as_it_is);
  std::vector<uint8_t> lossless = baseline;
  for (size_t i = 0; i + 1 < lossless.size(); ++i)
    if (lossless[i] == 0xFF && lossless[i + 1] == 0xC0) lossless[i + 1] = 0xC3;
  EXPECT_EQ(port::transcode(lossless.data(), lossless.size()).outcome, port::Transcoded::Outcome::as_it_is);
}

}  // namespace
}  // namespace taviren
