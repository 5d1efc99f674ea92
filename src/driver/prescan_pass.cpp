// The first pass stopped after the prescan: the same stages as decode_pass,
// without the optimiser that follows them there.
#include "driver/prescan_pass.h"

#include "driver/decode_pass.h"
#include "driver/run_state.h"
#include "jpeg/marker_walk.h"

namespace taviren::driver {

Status prescan_pass(RunState& run, bool& counted) {
  counted = false;
  jpeg::ReadyScan scan = jpeg::ReadyScan::none;
  TAVIREN_TRY(jpeg::start_pass(run.header_run, scan));
  // Any other scan the viewer draws (or refuses) at once, with no prescan.
  if (scan != jpeg::ReadyScan::interleaved || !needs_prescan(run)) return {};
  TAVIREN_TRY(prescan(run));
  counted = true;
  return {};
}

}  // namespace taviren::driver
