// Frame (SOF0, SOF1) and scan (SOS) headers: validation and report, up to
// a scan ready for its driver.
#pragma once

#include <cstdint>

#include "common/end_run.h"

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
Status parse_sof(HeaderRun& run, FrameKind kind, ReadyScan& scan);
// Reads the scan header whose marker was just returned.
Status parse_sos(HeaderRun& run, ReadyScan& scan);
// First j < component_count whose id matches, else -1.
int16_t find_component(HeaderRun& run, int16_t id);

}  // namespace taviren::jpeg
