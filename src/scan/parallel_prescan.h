// The prescan on several threads, where every MCU row begins a restart
// interval: the rows are cut into chunks, each counted into a histogram of
// its own by a reader started at the restart marker before the chunk,
// found in the file. A chunk counts only once the reader of the chunk
// before, going through that restart, arrives at the same state; from the
// first that does not, the run's thread reads on as one thread does. The
// histograms add up to what one reader counts, the landmarks of the chunks
// make the one map, and the words
// and the end of a failing chunk happen on the run's thread in order.
#pragma once

#include "common/end_run.h"

#include <cstddef>

#include "common/color_histogram.h"
#include "scan/prescan.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// `counted` false, with nothing read, where it does not apply: one thread, a short
// picture, no restart interval or one that rows do not begin, markers
// reported one by one, a pipe, or not the memory for it.
Status run_parallel_prescan(ScanRun& run, const McuSamples& samples, ColorHistogram& histogram, size_t rows,
                            bool& counted);

}  // namespace taviren::scan
