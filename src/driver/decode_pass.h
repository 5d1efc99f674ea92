// One pass over the file: the headers up to the scan, the scan with the
// driver the run needs, then the walk to EOI.
#pragma once

#include "jpeg/frame_header.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// Whether the displaying pass must wait for a prescan: a colour mode whose
// palette neither the file, the .rgb file nor an earlier prescan settled.
bool needs_prescan(const RunState& run);

// Runs the scan the headers made ready: a colour picture whose palette is
// not known is prescanned and the palette optimised from what the prescan
// counted; every other scan is displayed.
void run_scan(RunState& run, jpeg::ReadyScan scan);

// start_pass, run_scan, end_pass.
void decode_pass(RunState& run);

}  // namespace taviren::driver
