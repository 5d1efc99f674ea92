// The lossless conversion of progressive and arithmetic-coded files, as the
// viewer, taviren-prepare and the page call it.
#include "port/transcode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "port/conversion_cost.h"
#include "support/costly_jpeg.h"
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

// The host reads only as much of a file as tells whether it needs
// converting: every prefix that ends before the frame header does is
// unknown, every longer one tells.
TEST(Transcode, WhetherAFileNeedsConvertingIsKnownOnceItsFrameHeaderIsRead) {
  test::JpegRecipe recipe;
  recipe.width = 16;
  recipe.height = 16;
  // Bytes inside a segment are no marker, whatever they look like.
  recipe.markers = {{0xE1, std::vector<uint8_t>(3000, 0xFF)}, {0xFE, {'a', 0xFF, 0xC2, 'b'}}};
  const std::vector<uint8_t> baseline = test::make_jpeg(recipe);
  recipe.progressive = true;
  const std::vector<uint8_t> progressive = test::make_jpeg(recipe);
  for (const auto* file : {&baseline, &progressive}) {
    size_t frame_end = 0;  // the frame header of three components is 19 bytes long
    while (!((*file)[frame_end] == 0xFF && ((*file)[frame_end + 1] | 2) == 0xC2 && (*file)[frame_end + 3] == 17)) ++frame_end;
    frame_end += 19;
    const port::Conversion known = file == &progressive ? port::Conversion::needed : port::Conversion::none;
    for (size_t n = 4; n <= file->size(); ++n)
      ASSERT_EQ(port::conversion_needed(file->data(), n), n < frame_end ? port::Conversion::unknown : known) << n;
  }
  const std::vector<uint8_t> junk = {'G', 'I', 'F', '8', '9', 'a'};
  EXPECT_EQ(port::conversion_needed(junk.data(), junk.size()), port::Conversion::none);
}

// The cost from the headers, worked out for a 40x24 picture sampled 4:2:0.
// Luminance: 5 x 3 blocks, held as 6 x 4; chrominance 3 x 2 twice: 36
// blocks, 4608 bytes. Its ten scans: the DC of all three components in 6
// MCUs of 6 blocks, twice, 9 steps a block (648); luminance bands 1-5,
// 6-63 and 1-63 twice over its 15 blocks (195 + 990 + 2130); chrominance
// 1-63 twice each over 6 blocks (1704): 5667 steps. Arithmetic-coded, a
// block costs 8 + 64 for each coefficient: 284064. Sequential arithmetic:
// one scan of 36 blocks of all 64: 147744.
TEST(Transcode, CostComesFromTheFrameAndScanHeaders) {
  test::JpegRecipe recipe;
  recipe.width = 40;
  recipe.height = 24;
  const struct {
    bool progressive;
    bool arithmetic;
    int scans;
    int64_t steps;
  } cases[] = {{true, false, 10, 5667}, {true, true, 10, 284064}, {false, true, 1, 147744}};
  for (const auto& c : cases) {
    recipe.progressive = c.progressive;
    recipe.arithmetic = c.arithmetic;
    const std::vector<uint8_t> jpeg = test::make_jpeg(recipe);
    const port::ConversionCost cost = port::conversion_cost(jpeg.data(), jpeg.size());
    EXPECT_TRUE(cost.frame_read);
    EXPECT_EQ(cost.coefficient_bytes, 4608);
    EXPECT_EQ(cost.scans, c.scans);
    EXPECT_EQ(cost.steps, c.steps) << c.progressive << c.arithmetic;
  }
}

// The bounds are the caller's, and the stop is honoured.
TEST(Transcode, BoundsAndStopAreTheCallers) {
  const std::vector<uint8_t> two_mb = test::with_frame_size(test::small_grey(true, false), 1024, 1024);
  port::TranscodeBounds bounds;
  bounds.max_memory = 2 * port::kMegabyte - 1;
  port::Transcoded t = port::transcode(two_mb.data(), two_mb.size(), bounds);
  EXPECT_EQ(t.outcome, port::Transcoded::Outcome::refused);
  EXPECT_EQ(t.exit_code, 4);
  bounds.max_memory = 2 * port::kMegabyte;
  EXPECT_EQ(port::transcode(two_mb.data(), two_mb.size(), bounds).outcome, port::Transcoded::Outcome::converted);
  const std::atomic<bool> stop{true};
  t = port::transcode(two_mb.data(), two_mb.size(), bounds, &stop);
  EXPECT_EQ(t.outcome, port::Transcoded::Outcome::stopped);
  EXPECT_TRUE(t.bytes.empty());
}

}  // namespace
}  // namespace taviren
