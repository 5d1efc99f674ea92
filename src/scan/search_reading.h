// The reading of a colour picture for a palette search, between the prescan
// and the displaying pass of a run with --search: every MCU decoded and
// converted as the displaying pass converts it, and every strip kept by the
// pair display (display/kept_picture.h) instead of drawn. Nothing is shown
// and nobody is told of the strips.
#pragma once

#include "common/end_run.h"

namespace taviren::scan {

struct ScanRun;

// The scan whose header was just read, into run.pair_display.kept.
Status run_search_reading(ScanRun& run);

}  // namespace taviren::scan
