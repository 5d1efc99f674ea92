// The prescan of a scan without restart markers on several threads: the
// scan read in pieces (piece_reading.h), then every MCU known from the
// start counted from its blocks' DC predictors, a part of the MCUs a
// thread, the parts' histograms summed (each cell wraps as the histogram's
// cells do). The map's landmarks come from the same blocks. Where the known
// reading ends before the scan does, the run's thread prescans the rest
// from the start of the MCU row it ended in, as one thread does.
#pragma once

#include <cstddef>

#include "common/color_histogram.h"
#include "common/end_run.h"
#include "scan/prescan.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// `counted` false, with nothing read, where the scan is not read in pieces
// (reads_in_pieces) or there is not the memory for it.
Status run_piece_prescan(ScanRun& run, const McuSamples& samples, ColorHistogram& histogram, size_t rows,
                         bool& counted);

}  // namespace taviren::scan
