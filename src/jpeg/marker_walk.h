// The marker walk: finds the markers of the stream and hands each segment
// to its parser. A pass over the file is the walk from SOI to the scan
// header (start_pass), the scan, which the caller runs with the driver it
// chooses, and the walk to EOI (end_pass).
#pragma once

#include <cstdint>

#include "jpeg/frame_header.h"

namespace taviren::jpeg {
struct HeaderRun;
}

namespace taviren::jpeg {

// Copies the next n bytes to scratch (from its first byte); nothing when n <= 0.
void read_bytes(HeaderRun& run, int32_t n);
// Reads a segment of any length: its first 4096 payload bytes go to scratch
// and the rest is dropped. Returns the payload length (16-bit: a length field
// of 0 or 1 gives 65534 or 65535).
uint16_t read_segment_any_length(HeaderRun& run);
// Consumes a segment that nothing interprets.
void skip_segment(HeaderRun& run);
// Finds the next marker, handling table, application and comment segments on
// the way; returns the first other marker code.
uint16_t next_marker(HeaderRun& run);

// From the start of the file to the end of the scan header (or to an EOI
// before any scan): what the pass has to run next.
ReadyScan start_pass(HeaderRun& run);
// After the scan: the EOI step, which looks only at what the input buffer
// still holds.
void end_pass(HeaderRun& run);

}  // namespace taviren::jpeg
