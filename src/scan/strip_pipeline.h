// The displaying pass with decoding threads. Workers decode and convert MCU
// rows into strips of their own, ahead of the run's thread, which draws
// each in order (and polls the console, tells the strip observer) as
// before. Where each row's reader starts:
// - after a prescan that mapped the scan, at the row's landmark, on as many
//   workers as the run may use threads but one;
// - where every row begins a restart interval, at the restart marker before
//   it, found in the file; a row counts only once the reader of the row
//   before, going through that restart, arrives at the same state;
// - in a scan without restart markers of a large picture, at the landmarks
//   of a map made from the scan read in pieces (piece_rows.h), which
//   may end before the scan does;
// - otherwise one worker reads the rows in order with the run's reader.
// A row that does not hold (off the map, or its restart not where it was
// found) ends the workers, and the run's thread reads on from there as one
// thread does. Whatever a worker would print or end the run with is kept
// with its row and happens on the run's thread when that row is reached, so
// messages, the pages drawn and the exit code are those of one thread: a
// file that fails at MCU row k shows rows 0 .. k - 1, then the message.
#pragma once

#include "common/end_run.h"

#include "scan/scan_run.h"

namespace taviren::scan {

struct ScanPlan;

// `shown` false, with nothing read, when no worker can start the rows (a pass that
// skips columns without a map, or a pipe), or there is not the memory for
// the workers: the pass then runs on one thread.
Status run_pipelined_scan(ScanRun& run, const ScanPlan& plan, const McuSpan& span, bool& shown);

}  // namespace taviren::scan
