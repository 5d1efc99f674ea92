// The displaying pass on two threads: a worker decodes and converts the MCU
// rows in order into strips of its own, one ahead of the run's thread, which
// draws each (and polls the console, tells the strip observer) as before.
// Whatever the worker would print or end the run with is kept with the row
// it came from and happens on the run's thread when that row is reached, so
// messages, the pages drawn and the exit code are those of one thread: a
// file that fails at MCU row k shows rows 0 .. k - 1, then the message.
#pragma once

#include "scan/scan_run.h"

namespace taviren::scan {

struct ScanPlan;

// False, with nothing read, when there is not the memory for the worker's
// strips: the pass then runs on one thread.
bool run_pipelined_scan(ScanRun& run, const ScanPlan& plan, const McuSpan& span);

}  // namespace taviren::scan
