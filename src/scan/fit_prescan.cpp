// run_fit_prescan and the displaying pass's use of the screen it keeps.
//
// Worked example: a 1920 x 1080 photo is shown 640 x 300 at line 50. Of the
// screen's 80 x 50 blocks, block rows 0 to 5 and 44 to 49 are all frame
// (960 blocks of black), rows 6 and 43 are two lines of frame and six of
// picture, and the 2880 blocks between are picture: the optimiser sees these
// 4000 blocks with the thresholds of a 640 x 400 picture.
#include "scan/fit_prescan.h"

#include "common/console.h"
#include "common/messages.h"
#include "display/fit_scaler.h"
#include "scan/interleaved_scan.h"
#include "scan/scan_map.h"
#include "scan/scan_plan.h"
#include "scan/scan_run.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {
namespace {

constexpr int kBlock = 8;

// The 12-bit code of the rounded mean colour of the block whose top-left
// pixel is (x0, y0).
size_t block_code(const display::FittedScreen& screen, int x0, int y0) {
  uint32_t sum[3] = {0, 0, 0};
  for (int y = y0; y < y0 + kBlock; ++y) {
    const uint8_t* p = screen.rgb.data() + (static_cast<size_t>(y) * kScreenWidth + static_cast<size_t>(x0)) * 3;
    for (int i = 0; i < kBlock * 3; i += 3) {
      sum[0] += p[i];
      sum[1] += p[i + 1];
      sum[2] += p[i + 2];
    }
  }
  const auto mean = [&](int c) { return (sum[c] + kBlock * kBlock / 2) / (kBlock * kBlock); };
  return static_cast<size_t>((mean(0) >> 4) * 256 + (mean(1) >> 4) * 16 + (mean(2) >> 4));
}

}  // namespace

Status run_fit_prescan(ScanRun& run, ColorHistogram& histogram) {
  const DecoderState& d = run.entropy.decoder;
  if (d.component_count != 3) return failure(kExitPicture, DisplayStep::text_on, msg::unknown_color_space);
  console::put(run.console, msg::prescan_start);
  KeptScan& whole = run.scan_map.whole;
  whole.kept = false;
  {
    const PlanesReleased release{run};
    for (int p = 0; p < 3; ++p)
      if (!allocate_plane(run, p)) return failure(kExitPicture, DisplayStep::text_on, msg::out_of_memory);
    // The strips are not the displaying pass's: whoever watches those
    // sees them when the picture is shown.
    Observer* no_observer = nullptr;
    ScanRun quiet{run.entropy, run.pair_display, run.strip,   run.scan_map, run.settings,
                  run.kernels, no_observer,      run.console, run.threads};
    display::begin_fitted_screen(run.pair_display, strip_input(quiet, quiet.strip));
    ScanPlan plan = interleaved_plan(quiet);
    plan.output = display::keep_fitted_color;
    const bool known = identify_file(quiet, whole.file);
    whole.start = reader_landmark(quiet);
    TAVIREN_TRY(run_scan_plan(quiet, plan));
    whole.end = reader_landmark(quiet);
    whole.kept = known && whole.start.offset >= 0 && whole.end.offset >= 0;
  }
  count_screen_colors(run.pair_display.fitted_screen, histogram);
  return {};
}

void count_screen_colors(const display::FittedScreen& screen, ColorHistogram& histogram) {
  for (int y = 0; y < kScreenHeight; y += kBlock)
    for (int x = 0; x < kScreenWidth; x += kBlock) ++histogram[block_code(screen, x, y)];
}

Status draw_kept_screen(ScanRun& run, bool& drawn) {
  drawn = false;
  KeptScan& whole = run.scan_map.whole;
  const bool kept = whole.kept;
  whole.kept = false;  // one displaying scan takes it
  if (!kept || run.strip_observer != nullptr) return {};
  // Restart markers reported one by one are reported in each pass.
  if (run.entropy.decoder.restart_interval != 0 && run.settings.detail_level >= 5) return {};
  FileIdentity now{};
  if (!identify_file(run, now) || !(now == whole.file) || !(reader_landmark(run) == whole.start)) return {};
  TAVIREN_TRY(poll_break(run));
  if (!display::draw_fitted_screen(run.pair_display)) return {};
  drawn = true;
  return go_to(run, whole.end);
}

}  // namespace taviren::scan
