// PLACEHOLDER until the scan drivers land.
#include "scan/scan_drivers.h"

#include "display/display_model.h"
#include "driver/end_run.h"

namespace taviren::scan {

// Neither driver reads scan data: each passes fail the picture exit code and its own message,
// while poll_break just forwards to honour_break.
void run_interleaved_scan() { fail(DisplayStep::text_on, kExitPicture, "the interleaved scan driver is not built yet\n"); }
void run_single_scan() { fail(DisplayStep::text_on, kExitPicture, "the single-component scan driver is not built yet\n"); }
void poll_break() { display::honour_break(); }

}  // namespace taviren::scan
