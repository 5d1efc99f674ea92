// Where the marker segments of a JPEG file stand, so that one can be added,
// replaced or removed while every other byte stays where it was. Markers are
// found as the viewer finds them (bytes before SOI and between segments are
// passed over), so the walk sees the segments the viewer will read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taviren::prepare {

struct Segment {
  uint8_t marker;  // the byte after 0xFF
  size_t start;    // offset of the segment's first 0xFF (fill bytes included)
  size_t payload;  // offset of the payload, after the length field (== end without one)
  size_t end;      // offset just past the segment
};

struct Layout {
  // Every marker of the file in order, from SOI up to EOI; the entropy-coded
  // data behind SOS, and any other bytes between markers, are no segment.
  std::vector<Segment> segments;
  bool frame_seen = false;
  bool scan_seen = false;
  // Why the walk stopped before EOI ("" when it reached it or the data ran
  // out inside a scan, which only the viewer can judge).
  std::string problem;
};

Layout read_layout(const std::vector<uint8_t>& bytes);

}  // namespace taviren::prepare
