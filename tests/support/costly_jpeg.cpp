/*
 * Builds JPEG files that declare or repeat far more work than their bytes hold. A small valid file
 * is encoded first, then edited as bytes: its frame header is given a new size, or its first scan
 * is located and repeated or replaced. The entropy-coded data are not adjusted to a new size, so
 * they may run out long before the declared picture does.
 */
#include "support/costly_jpeg.h"

#include <gtest/gtest.h>

#include "support/jpeg_maker.h"

namespace taviren::test {
namespace {

// Where the first SOS marker starts, and where its entropy-coded data end
// (the next marker that is not a restart marker).
struct FirstScan {
  size_t start = 0;
  size_t end = 0;
};

FirstScan first_scan(const std::vector<uint8_t>& jpeg) {
  FirstScan scan;
  while (scan.start + 3 < jpeg.size() && !(jpeg[scan.start] == 0xFF && jpeg[scan.start + 1] == 0xDA)) ++scan.start;
  // Starts past the SOS marker itself, which would otherwise end the search at once.
  scan.end = scan.start + 2;
  while (scan.end + 1 < jpeg.size() &&
         !(jpeg[scan.end] == 0xFF && jpeg[scan.end + 1] != 0x00 && (jpeg[scan.end + 1] < 0xD0 || jpeg[scan.end + 1] > 0xD7)))
    ++scan.end;
  EXPECT_LT(scan.end, jpeg.size()) << "no scan";
  return scan;
}

// Bits as written in entropy-coded data: padded with ones, each 0xFF byte
// followed by a stuffed zero.
std::vector<uint8_t> entropy_bytes(const std::string& bits) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i < bits.size(); i += 8) {
    int byte = 0;
    // The 15 bits of one 0 and fourteen 1s are padded to 0x7F 0xFF, and come out as 7F FF 00 with
    // the stuffed zero.
    for (size_t k = i; k < i + 8; ++k) byte = byte << 1 | (k < bits.size() ? bits[k] - '0' : 1);
    out.push_back(static_cast<uint8_t>(byte));
    if (byte == 0xFF) out.push_back(0);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> with_frame_size(std::vector<uint8_t> jpeg, int width, int height) {
  for (size_t i = 2; i + 9 < jpeg.size(); ++i) {
    const int m = jpeg[i + 1];
    // C4, C8 and CC lie in the same range but are not frame headers. Height comes before width,
    // after the marker, the length and the precision byte; 22000 is stored as 0x55 0xF0.
    if (jpeg[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no frame header";
  return jpeg;
}

// What precedes the scan, tables included, is copied once. Each repeat takes the SOS header with
// its data but stops short of the next marker, so EOI has to be added.
std::vector<uint8_t> first_scan_repeated(const std::vector<uint8_t>& jpeg, int times) {
  const FirstScan scan = first_scan(jpeg);
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<long>(scan.start));
  for (int i = 0; i < times; ++i)
    out.insert(out.end(), jpeg.begin() + static_cast<long>(scan.start), jpeg.begin() + static_cast<long>(scan.end));
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<uint8_t> small_grey(bool progressive, bool arithmetic) {
  JpegRecipe recipe;
  recipe.width = 8;
  recipe.height = 8;
  recipe.components = 1;
  recipe.progressive = progressive;
  recipe.arithmetic = arithmetic;
  // Mid-grey becomes zero after the level shift, so the block has no nonzero coefficients and its
  // data stay tiny.
  recipe.pixel = [](int, int, uint8_t* out) { out[0] = 128; };
  return make_jpeg(recipe);
}

std::vector<uint8_t> refinement_scans(int side, int scans) {
  const std::vector<uint8_t> grey = with_frame_size(small_grey(true, false), side, side);
  std::vector<uint8_t> out(grey.begin(), grey.begin() + static_cast<long>(first_scan(grey).start));
  // AC table 0 with one code, 0, for EOB14 (0xE0): 14 more bits give a run
  // of 2^14 + that many blocks, 32767 for fourteen ones.
  out.insert(out.end(), {0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0});
  const int64_t blocks = int64_t{(side + 7) / 8} * ((side + 7) / 8);
  std::string bits;
  // The last run may reach past the final block. A side of 16000 has 2000 x 2000 = 4000000 blocks,
  // which takes 123 runs.
  for (int64_t run = 0; run < blocks; run += 32767) {
    bits += '0';
    bits.append(14, '1');
  }
  const std::vector<uint8_t> data = entropy_bytes(bits);
  for (int i = 0; i < scans; ++i) {
    // Component 1 with table 0, coefficients 1 to 63, from bit 1 to bit 0.
    out.insert(out.end(), {0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x01, 0x3F, 0x10});
    out.insert(out.end(), data.begin(), data.end());
  }
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

std::vector<uint8_t> arithmetic_run_dry(int side) {
  JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 64;
  recipe.components = 1;
  recipe.arithmetic = true;
  recipe.quality = 75;
  recipe.pixel = [](int x, int y, uint8_t* out) {
    // The unsigned products wrap, and the cast keeps eight bits of the mixed result as noise.
    out[0] = static_cast<uint8_t>(((static_cast<uint32_t>(x) * 7919u + static_cast<uint32_t>(y) * 104729u) * 2654435761u) >> 7);
  };
  return with_frame_size(make_jpeg(recipe), side, side);
}

std::vector<CostlyFile> hostile_files() {
  return {{"scans.jpg", with_frame_size(first_scan_repeated(small_grey(true, false), 1000), 22000, 22000)},
          {"arithmetic.jpg", with_frame_size(small_grey(false, true), 16000, 16000)},
          {"progressive.jpg", with_frame_size(small_grey(true, false), 16000, 16000)}};
}

}  // namespace taviren::test
