// The orientation read from an Exif block, and the blocks that give none:
// cut short anywhere, pointing outside themselves, or holding a value that
// is no orientation.
#include "jpeg/exif_orientation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace taviren::jpeg {
namespace {

struct Block {
  bool big_endian = true;
  uint32_t directory = 8;     // offset of the first directory from the TIFF header
  uint16_t entries = 2;       // the count the directory claims
  uint16_t type = 3;          // of the orientation entry
  uint32_t count = 1;
  uint16_t value = 6;
  bool orientation_first = false;
};

void put16(std::vector<uint8_t>& b, bool big, uint16_t v) {
  b.push_back(static_cast<uint8_t>(big ? v >> 8 : v));
  b.push_back(static_cast<uint8_t>(big ? v : v >> 8));
}
void put32(std::vector<uint8_t>& b, bool big, uint32_t v) {
  put16(b, big, static_cast<uint16_t>(big ? v >> 16 : v));
  put16(b, big, static_cast<uint16_t>(big ? v : v >> 16));
}

// "Exif\0\0", a TIFF header, then the directory: an ImageWidth entry and the
// orientation (or the other way round), and the next directory's offset.
std::vector<uint8_t> exif(const Block& k) {
  std::vector<uint8_t> b = {'E', 'x', 'i', 'f', 0, 0};
  const bool big = k.big_endian;
  b.push_back(big ? 'M' : 'I');
  b.push_back(big ? 'M' : 'I');
  put16(b, big, 42);
  put32(b, big, k.directory);
  while (b.size() < 6 + k.directory) b.push_back(0);
  put16(b, big, k.entries);
  const auto width_entry = [&] {
    put16(b, big, 0x0100);
    put16(b, big, 3);
    put32(b, big, 1);
    put16(b, big, 640);
    put16(b, big, 0);
  };
  if (!k.orientation_first) width_entry();
  put16(b, big, 0x0112);
  put16(b, big, k.type);
  put32(b, big, k.count);
  put16(b, big, k.value);
  put16(b, big, 0);
  if (k.orientation_first) width_entry();
  put32(b, big, 0);
  return b;
}

int16_t read(const std::vector<uint8_t>& b) { return exif_orientation(b.data(), b.size()); }

TEST(ExifOrientation, EveryValueInBothByteOrders) {
  for (const bool big : {true, false}) {
    for (uint16_t v = 1; v <= 8; ++v) {
      Block k;
      k.big_endian = big;
      k.value = v;
      EXPECT_EQ(read(exif(k)), v) << big << " " << v;
    }
  }
  Block later;
  later.directory = 40;  // the directory need not follow the header
  later.orientation_first = true;
  EXPECT_EQ(read(exif(later)), 6);
}

TEST(ExifOrientation, MalformedBlocksGiveNone) {
  struct Case {
    const char* what;
    Block block;
  };
  Block b;
  const auto with = [&](auto change) {
    Block k = b;
    change(k);
    return k;
  };
  const Case cases[] = {
      {"value 0", with([](Block& k) { k.value = 0; })},
      {"value 9", with([](Block& k) { k.value = 9; })},
      {"a LONG", with([](Block& k) { k.type = 4; })},
      {"two values", with([](Block& k) { k.count = 2; })},
      {"directory at the very end", with([](Block& k) { k.directory = 60; k.entries = 0; })},
      {"entry count past the end", with([](Block& k) { k.entries = 65535; k.orientation_first = false; k.value = 1; })},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = exif(c.block);
    if (std::string(c.what) == "directory at the very end") bytes.resize(6 + 60 + 1);
    if (std::string(c.what) == "entry count past the end") bytes.resize(bytes.size() - 4 - 12);  // orientation cut off
    EXPECT_EQ(read(bytes), 0) << c.what;
  }

  // Cut anywhere before the orientation's entry ends: nothing read past the
  // end (the sanitizers would tell), and no orientation.
  const std::vector<uint8_t> whole = exif(b);
  const size_t entry_end = 6 + 8 + 2 + 12 + 12;
  for (size_t n = 0; n < entry_end; ++n) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));
    EXPECT_EQ(read(cut), 0) << n;
  }
  EXPECT_EQ(read(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(entry_end))), 6);

  std::vector<uint8_t> not_exif = whole;
  not_exif[0] = 'X';
  EXPECT_EQ(read(not_exif), 0);
  std::vector<uint8_t> bad_mark = whole;
  bad_mark[6] = 'M';
  bad_mark[7] = 'I';
  EXPECT_EQ(read(bad_mark), 0);
  std::vector<uint8_t> far_away = whole;  // the directory's offset near 4 GB
  far_away[10] = far_away[11] = far_away[12] = 0xFF;
  EXPECT_EQ(read(far_away), 0);
  std::vector<uint8_t> not_42 = whole;
  not_42[9] = 43;
  EXPECT_EQ(read(not_42), 0);
  EXPECT_EQ(exif_orientation(nullptr, 0), 0);
}

}  // namespace
}  // namespace taviren::jpeg
