// An Exif block is "Exif\0\0" and then a TIFF file: a byte order mark ("II"
// little-endian or "MM" big-endian), the number 42, and the offset of the
// first image directory, counted from the mark. A directory is a count of
// 12-byte entries: tag, type, value count, and the value itself when it
// fits in 4 bytes. The orientation is a SHORT (type 3), count 1, whose value
// sits in the entry's first 2 value bytes.
#include "jpeg/exif_orientation.h"

namespace taviren::jpeg {
namespace {

struct Tiff {
  const uint8_t* bytes;
  size_t size;
  bool little_endian;

  bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint16_t u16(size_t at) const {
    return little_endian ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8)
                         : static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
  }
  uint32_t u32(size_t at) const {
    const uint32_t a = u16(at);
    const uint32_t b = u16(at + 2);
    return little_endian ? (b << 16 | a) : (a << 16 | b);
  }
};

constexpr uint8_t kExifName[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

}  // namespace

int16_t exif_orientation(const uint8_t* payload, size_t size) {
  if (payload == nullptr || size < sizeof kExifName + 8) return 0;
  for (size_t i = 0; i < sizeof kExifName; ++i)
    if (payload[i] != kExifName[i]) return 0;
  const uint8_t* t = payload + sizeof kExifName;
  Tiff tiff{t, size - sizeof kExifName, false};
  if (t[0] == 'I' && t[1] == 'I') tiff.little_endian = true;
  else if (!(t[0] == 'M' && t[1] == 'M')) return 0;
  if (tiff.u16(2) != 42) return 0;
  const size_t directory = tiff.u32(4);
  if (!tiff.has(directory, 2)) return 0;
  const size_t entries = tiff.u16(directory);
  // The count is checked against the bytes there are, so a count of 65535
  // in a short block reads no further than the block.
  for (size_t i = 0; i < entries; ++i) {
    const size_t at = directory + 2 + 12 * i;
    if (!tiff.has(at, 12)) return 0;
    if (tiff.u16(at) != kOrientationTag) continue;
    if (tiff.u16(at + 2) != kShortType || tiff.u32(at + 4) != 1) return 0;
    const uint16_t value = tiff.u16(at + 8);
    return value >= 1 && value <= 8 ? static_cast<int16_t>(value) : 0;
  }
  return 0;
}

}  // namespace taviren::jpeg
