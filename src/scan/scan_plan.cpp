// The MCU-row loop that both scan drivers run, and the console poll between
// MCU rows.
#include "scan/scan_plan.h"

#include "common/console.h"
#include "common/end_run.h"
#include "display/color_output.h"
#include "display/display_model.h"
#include "display/fit_scaler.h"
#include "display/grey_output.h"
#include "scan/scan_map.h"
#include "scan/strip_buffer.h"
#include "scan/strip_pipeline.h"

namespace taviren::scan {
namespace {

// The view lends out the strip's own row pointers instead of copying samples, so what it points at
// lasts only until the strip is filled again or released.
void tell_strip(ScanRun& run, const StripBuffer& strip, StripContent content, int32_t y0) {
  const DecoderState& d = run.entropy.decoder;
  StripView view{content,
                 y0,
                 d.image_width,
                 d.image_height,
                 strip.rows,
                 d.max_v_sampling,
                 {strip.row_pointers[0].data(), strip.row_pointers[1].data(), strip.row_pointers[2].data()}};
  run.strip_observer->strip_converted(view);
}

}  // namespace

// Only the output routine is replaced; decoder and converter stay. The fitted outputs are none of
// the four that columns_read recognises, so a fitted plan has every column read.
ScanPlan fit_output(ScanRun& run, ScanPlan plan) {
  if (run.pair_display.fit_request.mode == display::FitMode::none) return plan;
  switch (plan.content) {
    case StripContent::rgb: plan.output = display::output_fitted_color; break;
    case StripContent::grey: plan.output = display::output_fitted_grey; break;
    case StripContent::eighth_grey: plan.output = display::output_fitted_eighth; break;
  }
  return plan;
}

Status poll_break(ScanRun& run) {
  // The answer does not matter: asking is what lets a pending Ctrl-C through.
  static_cast<void>(console::key_waiting(run.console));
  return honour_break(run.console);
}

// left_offset counts picture columns in both sizes, so half size doubles the width read but not
// the start. A picture 301 wide in half size shows 150 columns if the screen holds them, and at
// offset 0 reads [0, 300). The end is not clipped to the picture here.
Columns columns_read(ScanRun& run, const ScanPlan& plan, int16_t left_offset) {
  const int32_t w = run.entropy.decoder.image_width;
  if (plan.hidden_decoder == nullptr || !run.kernels.skips_hidden_columns || run.strip_observer != nullptr) return {0, w};
  const bool half = plan.output == display::output_strip_color_half || plan.output == display::output_strip_mono_half;
  const bool full = plan.output == display::output_strip_color || plan.output == display::output_strip_mono;
  if (!half && !full) return {0, w};
  const int32_t shown = half ? w / 2 : w;
  const int32_t cols = shown < kScreenWidth ? shown : kScreenWidth;
  const int32_t first = left_offset;
  return {first, first + (half ? 2 * cols : cols)};
}

// x must be a multiple of the MCU width, and the reader must stand at that MCU. With a width of
// 100, MCUs of 16 and a span of [32, 64), x = 32 and 48 are converted and the other five go
// through the hidden decoder, which keeps bits and predictors in step. That decoder is called
// without a null check, so a plan lacking one needs a span covering the whole row.
void decode_row_mcus(ScanRun& run, const ScanPlan& plan, const McuSpan& span, int32_t x) {
  for (; x < run.entropy.decoder.image_width; x += plan.mcu_width) {
    if (x < span.first || x >= span.end) {
      plan.hidden_decoder(run.entropy);
      if (failed(run.entropy.end)) return;
      continue;
    }
    plan.decoder(run.entropy);
    if (failed(run.entropy.end)) return;
    plan.converter(run, x);
  }
}

void decode_shown_mcus(ScanRun& run, const ScanPlan& plan, const McuSpan& span) {
  // Clipped so that a span reaching past the picture does not run on into the next row's MCUs.
  const int32_t end = span.end < run.entropy.decoder.image_width ? span.end : run.entropy.decoder.image_width;
  for (int32_t x = span.first; x < end; x += plan.mcu_width) {
    plan.decoder(run.entropy);
    if (failed(run.entropy.end)) return;
    plan.converter(run, x);
  }
}

Status decode_strip(ScanRun& run, const ScanPlan& plan, const McuSpan& span, size_t row) {
  ScanMap& map = run.scan_map;
  if (map.active && row >= map.leave.size()) {
    // A map that ends before the scan: the reader goes to where this row
    // begins, and reads on without it.
    map.active = false;
    // enter holds one landmark more than leave, so this index is its last entry. With active
    // already cleared, this row and those after it are read in full.
    TAVIREN_TRY(go_to(run, map.enter[map.leave.size()]));
  }
  if (!map.active) {
    decode_row_mcus(run, plan, span, 0);
    return take_noted(run.entropy.end);
  }
  TAVIREN_TRY(go_to(run, map.enter[row]));
  decode_shown_mcus(run, plan, span);
  TAVIREN_TRY(take_noted(run.entropy.end));
  // Off the map (it no longer fits the file): the rest of the row is read.
  if (!still_on_map(run, map.leave[row])) decode_row_mcus(run, plan, span, span.end);
  // The decoders return nothing and note a failure in run.entropy.end, so it is collected again
  // for MCUs read after a mismatch.
  return take_noted(run.entropy.end);
}

display::StripInput strip_input(const ScanRun& run, const StripBuffer& strip) {
  const DecoderState& d = run.entropy.decoder;
  return display::StripInput{d.image_width, d.image_height, d.max_v_sampling, d.exif_orientation, &strip.row_pointers};
}

void draw_strip(ScanRun& run, const ScanPlan& plan, const StripBuffer& strip, int32_t y) {
  if (run.strip_observer != nullptr) tell_strip(run, strip, plan.content, y);
  plan.output(run.pair_display, strip_input(run, strip), y);
}

Status leave_map(ScanRun& run, size_t rows) {
  ScanMap& map = run.scan_map;
  const bool active = map.active;
  map.active = false;
  // rows must be the number of rows read: that entry of enter is the reader's state after the last
  // of them.
  if (active) return go_to(run, map.enter[rows]);
  return {};
}

size_t strip_count(const ScanRun& run, const ScanPlan& plan) {
  const int32_t h = run.entropy.decoder.image_height;
  // Rounded up, so 50 lines in MCUs of 16 make (50 + 15) / 16 = 4 rows. A zero height gives no
  // rows and no division by zero.
  return h > 0 && plan.mcu_height > 0 ? static_cast<size_t>((h + plan.mcu_height - 1) / plan.mcu_height) : 0;
}

Status read_plan_rows(ScanRun& run, const ScanPlan& plan, const McuSpan& span, bool& pipelined, size_t& rows) {
  pipelined = false;
  rows = 0;
  // A short picture is done before a second thread would pay for itself.
  if (run.threads > 1 && strip_count(run, plan) >= kPipelinedRows) {
    TAVIREN_TRY(run_pipelined_scan(run, plan, span, pipelined));
    // The pipeline has then drawn every row and placed the reader itself, which is why rows stays
    // 0 and run_scan_plan skips leave_map. Otherwise the loop below starts from row 0.
    if (pipelined) return {};
  }
  for (int32_t y = 0; y < run.entropy.decoder.image_height; y += plan.mcu_height, ++rows) {
    TAVIREN_TRY(poll_break(run));
    TAVIREN_TRY(decode_strip(run, plan, span, rows));
    draw_strip(run, plan, run.strip, y);
  }
  return {};
}

Status run_scan_plan(ScanRun& run, const ScanPlan& plan) {
  const McuSpan span = shown_mcus(run, plan, run.settings.left_offset);
  take_map(run, plan, span);
  bool pipelined = false;
  size_t rows = 0;
  TAVIREN_TRY(read_plan_rows(run, plan, span, pipelined, rows));
  return pipelined ? Status{} : leave_map(run, rows);
}

PlanesReleased::~PlanesReleased() { release_planes(run); }

}  // namespace taviren::scan
