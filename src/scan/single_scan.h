// The driver of every other scan (single-component pictures only), and its
// plan for the output mode.
#pragma once

#include "common/end_run.h"

#include "scan/scan_plan.h"

namespace taviren::scan {

struct ScanRun;

// The choice of block decoder, converter and output for the output mode.
ScanPlan single_plan(ScanRun& run);
// Runs the scan whose header was just read.
Status run_single_scan(ScanRun& run);

}  // namespace taviren::scan
