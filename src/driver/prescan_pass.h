// The first pass of a colour run as far as the prescan: what the palette
// optimiser starts from, for a caller that wants the histogram itself.
#pragma once

#include "common/end_run.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// The headers up to the scan, then the prescan into run.histogram when the
// viewer would prescan that scan (`counted`); the walk to EOI is left out.
// The run's settings, console and input are the caller's.
Status prescan_pass(RunState& run, bool& counted);

}  // namespace taviren::driver
