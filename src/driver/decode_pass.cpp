// The pass: the jpeg stage reads up to a ready scan, and the pass gives it
// to a scan driver or to the prescan and the optimiser.
#include "driver/decode_pass.h"

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "driver/run_state.h"
#include "jpeg/marker_walk.h"
#include "palette/optimize_palette.h"
#include "scan/fit_prescan.h"
#include "scan/interleaved_scan.h"
#include "scan/prescan.h"
#include "scan/search_reading.h"
#include "scan/single_scan.h"

namespace taviren::driver {

bool needs_prescan(const RunState& run) {
  const int16_t mode = run.settings.output_mode;
  return mode != 1 && mode != 8 && run.entropy.decoder.palette_known == 0;
}

namespace {

bool fits_screen(const RunState& run) { return run.pair_display.fit_request.mode != display::FitMode::none; }

}  // namespace

palette::Optimizer optimizer_of(RunState& run) {
  const bool fitted = fits_screen(run);
  const int32_t width = fitted ? kScreenWidth : run.entropy.decoder.image_width;
  const int32_t height = fitted ? kScreenHeight : run.entropy.decoder.image_height;
  const bool keeps_black = fitted && display::has_frame(run.pair_display.fitted_screen);
  return {run.histogram, width,           height,       run.settings, run.candidates, run.pair_display.palette,
          run.console,   keeps_black};
}

Status prescan(RunState& run) {
  if (fits_screen(run)) return scan::run_fit_prescan(run.scan_run, run.histogram);
  return scan::run_prescan(run.scan_run, run.histogram);
}

Status make_palette(RunState& run) {
  console::put(run.console, msg::optimize_start);
  // The list holds 1023 entries; the whole count of target colours decides,
  // before the routine takes any of them into the palette.
  if (!palette::optimize_palette(optimizer_of(run))) return failure(kExitNormal, DisplayStep::text_on, msg::too_many_colors);
  return {};
}

Status run_scan(RunState& run, jpeg::ReadyScan scan) {
  switch (scan) {
    case jpeg::ReadyScan::interleaved:
      if (run.search_reading) return scan::run_search_reading(run.scan_run);
      if (needs_prescan(run)) {
        TAVIREN_TRY(prescan(run));
        return make_palette(run);
      }
      return scan::run_interleaved_scan(run.scan_run);
    case jpeg::ReadyScan::single:
      return scan::run_single_scan(run.scan_run);
    case jpeg::ReadyScan::none:
      break;
  }
  return {};
}

Status decode_pass(RunState& run) {
  jpeg::ReadyScan scan = jpeg::ReadyScan::none;
  TAVIREN_TRY(jpeg::start_pass(run.header_run, scan));
  TAVIREN_TRY(run_scan(run, scan));
  return jpeg::end_pass(run.header_run);
}

}  // namespace taviren::driver
