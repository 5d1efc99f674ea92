// Frame (SOF0, SOF1) and scan (SOS) headers: validation and report, up to
// a scan ready for its driver.
#pragma once

#include <cstdint>

namespace taviren::jpeg {
struct HeaderRun;
}

namespace taviren::jpeg {

enum class FrameKind { baseline, extended };

// What the headers led to: a scan whose header was read and checked, its
// entropy-coded data next in the input, that interleaves every component of
// a colour picture or is any other scan; or none, when the file reached EOI
// first.
enum class ReadyScan { none, interleaved, single };

// Reads the frame header whose marker was just returned, then everything up
// to and including the scan header.
ReadyScan parse_sof(HeaderRun& run, FrameKind kind);
// Reads the scan header whose marker was just returned.
ReadyScan parse_sos(HeaderRun& run);
// First j < component_count whose id matches, else -1.
int16_t find_component(HeaderRun& run, int16_t id);

}  // namespace taviren::jpeg
