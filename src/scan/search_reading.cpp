/*
 * Decodes a whole three-component scan through the same row loop as the displaying pass, but with
 * an output routine that stores the strips. The planes are allocated first, then the observer and
 * map are set aside, and the plan is altered before its span is worked out. Scope guards undo the
 * first two on every return.
 */
#include "scan/search_reading.h"

#include "common/end_run.h"
#include "common/messages.h"
#include "display/kept_picture.h"
#include "scan/interleaved_scan.h"
#include "scan/scan_map.h"
#include "scan/scan_plan.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {
namespace {

// The run's strip observer and the prescan's map, left for the displaying
// pass: the reading tells no strips, and reads every MCU in order.
struct LeftForDisplay {
  // strip_observer refers to the run's own pointer, so clearing it here silences the run itself
  // until the destructor puts it back.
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
  // Declared before the allocations, so a failure on a later plane still frees the earlier ones.
  const PlanesReleased release{run};
  for (int p = 0; p < 3; ++p)
    if (!allocate_plane(run, p)) return failure(kExitPicture, DisplayStep::text_on, msg::out_of_memory);
  const LeftForDisplay left{run};
  ScanPlan plan = interleaved_plan(run);
  plan.output = display::keep_color_rows;
  // Without a hidden decoder columns_read gives the full width, whatever the screen shows.
  plan.hidden_decoder = nullptr;
  display::begin_keeping(run.pair_display, strip_input(run, run.strip));
  const McuSpan span = shown_mcus(run, plan, 0);
  bool pipelined = false;
  size_t rows = 0;
  return read_plan_rows(run, plan, span, pipelined, rows);
}

}  // namespace taviren::scan
