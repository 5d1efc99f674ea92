// Frame (SOF0, SOF1) and scan (SOS) headers: validation, report, and the
// hand-off of the scan to one scan driver.
#pragma once

#include <cstdint>

namespace taviren {
struct RunState;
}

namespace taviren::jpeg {

enum class FrameKind { baseline, extended };

// Reads the frame header whose marker was just returned, then everything up
// to and including the scan.
void parse_sof(RunState& run, FrameKind kind);
// Reads the scan header whose marker was just returned, then runs one driver.
void parse_sos(RunState& run);
// First j < component_count whose id matches, else -1.
int16_t find_component(RunState& run, int16_t id);

}  // namespace taviren::jpeg
