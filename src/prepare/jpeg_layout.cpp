// The walk over a JPEG file's markers. It judges nothing the viewer will
// judge: it only has to know where each segment begins and ends.
#include "prepare/jpeg_layout.h"

namespace taviren::prepare {
namespace {

constexpr uint8_t kSoi = 0xD8;
constexpr uint8_t kEoi = 0xD9;
constexpr uint8_t kSos = 0xDA;

// Markers that stand alone, without a length field.
bool stands_alone(uint8_t m) { return m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

bool is_frame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// The entropy-coded data ends at the first 0xFF that is followed neither by
// a stuffed zero, nor by a restart marker, nor by another 0xFF.
size_t end_of_scan_data(const std::vector<uint8_t>& b, size_t at) {
  const size_t n = b.size();
  for (; at + 1 < n; ++at) {
    if (b[at] != 0xFF) continue;
    const uint8_t next = b[at + 1];
    if (next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) return at;
  }
  return n;
}

}  // namespace

Layout read_layout(const std::vector<uint8_t>& b) {
  Layout layout;
  const size_t n = b.size();
  if (n < 2 || b[0] != 0xFF || b[1] != kSoi) {
    layout.problem = "it does not begin with a JPEG start-of-image marker";
    return layout;
  }
  layout.segments.push_back({kSoi, 0, 2, 2});
  size_t at = 2;
  while (at < n) {
    if (b[at] != 0xFF) {
      layout.problem = "a byte that is no marker stands at offset " + std::to_string(at);
      return layout;
    }
    size_t m = at;
    while (m < n && b[m] == 0xFF) ++m;
    if (m >= n) break;  // fill bytes at the end: nothing more to find
    const uint8_t marker = b[m];
    if (marker == kEoi) {
      layout.segments.push_back({marker, at, m + 1, m + 1});
      return layout;
    }
    if (marker == kSoi || marker == 0x00) {
      layout.problem = "a misplaced marker stands at offset " + std::to_string(at);
      return layout;
    }
    if (stands_alone(marker)) {
      layout.segments.push_back({marker, at, m + 1, m + 1});
      at = m + 1;
      continue;
    }
    if (m + 2 >= n) {
      layout.problem = "the file ends inside a segment's length field";
      return layout;
    }
    const size_t length = static_cast<size_t>(b[m + 1]) << 8 | b[m + 2];
    if (length < 2 || m + 1 + length > n) {
      layout.problem = "the segment at offset " + std::to_string(at) + " runs past the end of the file";
      return layout;
    }
    layout.segments.push_back({marker, at, m + 3, m + 1 + length});
    at = m + 1 + length;
    if (is_frame(marker)) layout.frame_seen = true;
    if (marker == kSos) {
      layout.scan_seen = true;
      at = end_of_scan_data(b, at);
    }
  }
  // The data ran out without EOI: inside a scan only the viewer can say
  // whether that is enough; before one the file is cut short.
  if (!layout.scan_seen) layout.problem = "the file ends before its picture data";
  return layout;
}

}  // namespace taviren::prepare
