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

// The next marker from `at` on, found as the viewer finds it: bytes other
// than 0xFF are passed over, fill bytes too, and 0xFF 0x00 is no marker.
// False at the end of the data.
bool next_marker(const std::vector<uint8_t>& b, size_t at, size_t& start, size_t& code_at) {
  const size_t n = b.size();
  for (;;) {
    while (at < n && b[at] != 0xFF) ++at;
    if (at >= n) return false;
    start = at;
    while (at < n && b[at] == 0xFF) ++at;
    if (at >= n) return false;
    if (b[at] == 0x00) {
      ++at;
      continue;
    }
    code_at = at;
    return true;
  }
}

}  // namespace

Layout read_layout(const std::vector<uint8_t>& b) {
  Layout layout;
  const size_t n = b.size();
  size_t start = 0, m = 0, at = 0;
  // Whatever precedes SOI the viewer ignores; it is kept as it is.
  for (;;) {
    if (!next_marker(b, at, start, m)) {
      layout.problem = "it has no JPEG start-of-image marker";
      return layout;
    }
    at = m + 1;
    if (b[m] == kSoi) break;
  }
  layout.segments.push_back({kSoi, start, at, at});
  while (next_marker(b, at, start, m)) {
    const uint8_t marker = b[m];
    if (marker == kEoi) {
      layout.segments.push_back({marker, start, m + 1, m + 1});
      return layout;
    }
    if (marker == kSoi) {
      layout.problem = "a second start-of-image marker stands at offset " + std::to_string(start);
      return layout;
    }
    if (stands_alone(marker)) {
      layout.segments.push_back({marker, start, m + 1, m + 1});
      at = m + 1;
      continue;
    }
    if (m + 2 >= n) {
      layout.problem = "the file ends inside a segment's length field";
      return layout;
    }
    const size_t length = static_cast<size_t>(b[m + 1]) << 8 | b[m + 2];
    if (length < 2 || m + 1 + length > n) {
      layout.problem = "the segment at offset " + std::to_string(start) + " runs past the end of the file";
      return layout;
    }
    layout.segments.push_back({marker, start, m + 3, m + 1 + length});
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
