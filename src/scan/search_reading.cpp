#include "scan/search_reading.h"

#include "common/end_run.h"
#include "common/messages.h"
#include "display/kept_picture.h"
#include "scan/interleaved_scan.h"
#include "scan/scan_map.h"
#include "scan/scan_plan.h"
#include "scan/strip_buffer.h"
#include "scan/strip_pipeline.h"

namespace taviren::scan {
namespace {

// The run's strip observer and the prescan's map, left for the displaying
// pass: the reading tells no strips, and reads every MCU in order.
struct LeftForDisplay {
  explicit LeftForDisplay(ScanRun& run) : run(run), observer(run.strip_observer), active(run.scan_map.active) {
    run.strip_observer = nullptr;
    run.scan_map.active = false;
  }
  ~LeftForDisplay() {
    run.strip_observer = observer;
    run.scan_map.active = active;
  }
  LeftForDisplay(const LeftForDisplay&) = delete;
  LeftForDisplay& operator=(const LeftForDisplay&) = delete;
  ScanRun& run;
  Observer* observer;
  bool active;
};

}  // namespace

Status run_search_reading(ScanRun& run) {
  if (run.entropy.decoder.component_count != 3) return failure(kExitPicture, DisplayStep::text_on, msg::unknown_color_space);
  const PlanesReleased release{run};
  for (int p = 0; p < 3; ++p)
    if (!allocate_plane(run, p)) return failure(kExitPicture, DisplayStep::text_on, msg::out_of_memory);
  const LeftForDisplay left{run};
  ScanPlan plan = interleaved_plan(run);
  plan.output = display::keep_color_rows;
  plan.hidden_decoder = nullptr;
  display::begin_keeping(run.pair_display, strip_input(run, run.strip));
  const McuSpan span = shown_mcus(run, plan, 0);
  if (run.threads > 1 && strip_count(run, plan) >= kPipelinedRows) {
    bool pipelined = false;
    TAVIREN_TRY(run_pipelined_scan(run, plan, span, pipelined));
    if (pipelined) return {};
  }
  size_t row = 0;
  for (int32_t y = 0; y < run.entropy.decoder.image_height; y += plan.mcu_height, ++row) {
    TAVIREN_TRY(poll_break(run));
    TAVIREN_TRY(decode_strip(run, plan, span, row));
    draw_strip(run, plan, run.strip, y);
  }
  return {};
}

}  // namespace taviren::scan
