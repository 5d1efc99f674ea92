// The driver of a colour picture whose one scan interleaves all three
// components, and its plan for the frame and output mode.
#pragma once

#include "common/end_run.h"

#include "scan/scan_plan.h"

namespace taviren::scan {

struct ScanRun;

// The choice of block decoder, converter and output for the current frame
// and output mode.
ScanPlan interleaved_plan(ScanRun& run);
// Runs the scan whose header was just read.
Status run_interleaved_scan(ScanRun& run);

}  // namespace taviren::scan
