// One pass over the file: the headers up to the scan, the scan with the
// driver the run needs, then the walk to EOI.
#pragma once

#include "common/end_run.h"
#include "jpeg/frame_header.h"
#include "palette/optimize_palette.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// Whether the displaying pass must wait for a prescan: a colour mode whose
// palette neither the file, the .rgb file nor an earlier prescan settled.
bool needs_prescan(const RunState& run);

// The optimiser's view of the run: its histogram, picture size, options,
// candidate list, palette and console. A fitted picture's histogram is that
// of its screen: the size is the screen's, and a frame keeps black.
palette::Optimizer optimizer_of(RunState& run);

// The prescan of the scan the headers made ready, into run.histogram: of
// the fitted screen when the run fits the picture, else of the picture.
Status prescan(RunState& run);

// After the prescan: the palette from the histogram, or the end of the run
// when the picture has too many colours for the optimiser.
Status make_palette(RunState& run);

// Runs the scan the headers made ready: a colour picture whose palette is
// not known is prescanned and the palette optimised from what the prescan
// counted; every other scan is displayed.
Status run_scan(RunState& run, jpeg::ReadyScan scan);

// start_pass, run_scan, end_pass.
Status decode_pass(RunState& run);

}  // namespace taviren::driver
