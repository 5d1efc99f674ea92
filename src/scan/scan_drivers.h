// The scan drivers: decode a scan MCU row by MCU row into the strip planes
// and hand each strip to the output routine of the mode.
#pragma once

namespace taviren::scan {
struct ScanRun;
}

namespace taviren::scan {

// A colour picture whose one scan interleaves all three components.
void run_interleaved_scan(ScanRun& run);
// Every other scan; supports single-component pictures only.
void run_single_scan(ScanRun& run);
// Console-status poll once per MCU row: where a pending Ctrl-C is honoured.
void poll_break(ScanRun& run);

}  // namespace taviren::scan
