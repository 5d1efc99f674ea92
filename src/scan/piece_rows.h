// The displaying pass's map of a scan without restart markers when no
// prescan made one: the scan read in pieces (piece_reading.h), then the
// reader's state where each row's shown MCUs begin and end, so that the
// pipelined pass can decode rows on several threads, each from its own
// landmark, skipping what is not shown.
//
// The map may hold fewer rows than the scan: enter[k] for k = leave.size()
// is then where row k begins, the first the known reading does not hold,
// from which the run's thread reads on as one thread does.
#pragma once

#include "common/end_run.h"
#include "scan/scan_map.h"
#include "scan/scan_run.h"

namespace taviren::scan {

struct ScanPlan;

// `mapped` false, with nothing read and the map left alone, where the scan is not
// read in pieces (reads_in_pieces) or there is not the memory for it;
// otherwise the run's map is active.
Status map_in_pieces(ScanRun& run, const ScanPlan& plan, const McuSpan& span, bool& mapped);

}  // namespace taviren::scan
