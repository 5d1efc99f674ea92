// The marker walk: finds the markers of the stream and hands each segment
// to its parser. A pass over the file is the walk from SOI to the scan
// header (start_pass), the scan, which the caller runs with the driver it
// chooses, and the walk to EOI (end_pass).
#pragma once

#include <cstdint>

#include "common/end_run.h"
#include "jpeg/frame_header.h"

namespace taviren::jpeg {
struct HeaderRun;
}

namespace taviren::jpeg {

// How far a refused segment puts the display back: text_on, or the whole
// display in the EOI step, where a picture may have been drawn before it.
DisplayStep segment_step(const HeaderRun& run);

// Copies the next n bytes to scratch (from its first byte); nothing when n <= 0.
Status read_bytes(HeaderRun& run, int32_t n);
// The payload length a segment's length field gives (16-bit: a field of 0
// or 1 gives 65534 or 65535).
Status read_length(HeaderRun& run, uint16_t& length);
// Reads a segment of any length: its first 4096 payload bytes go to scratch
// and the rest is dropped; `length` is the payload's length.
Status read_segment_any_length(HeaderRun& run, uint16_t& length);
// Consumes a segment that nothing interprets.
Status skip_segment(HeaderRun& run);
// Finds the next marker, handling table, application and comment segments on
// the way; `marker` is the first other marker code.
Status next_marker(HeaderRun& run, uint16_t& marker);

// From the start of the file to the end of the scan header (or to an EOI
// before any scan): what the pass has to run next.
Status start_pass(HeaderRun& run, ReadyScan& scan);
// After the scan: the EOI step, which looks only at what the input buffer
// still holds.
Status end_pass(HeaderRun& run);

}  // namespace taviren::jpeg
