// The MCU-row loop that both scan drivers run, and the console poll between
// MCU rows.
#include "scan/scan_plan.h"

#include "display/display_model.h"
#include "display/strip_output.h"
#include "driver/console.h"
#include "jpeg/decode/fast_paths.h"
#include "scan/scan_drivers.h"
#include "scan/scan_map.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {

void poll_break() {
  // The answer does not matter: asking is what lets a pending Ctrl-C through.
  static_cast<void>(console::key_waiting());
  display::honour_break();
}

Columns columns_read(const ScanPlan& plan, int16_t left_offset) {
  const int32_t w = g.decoder.image_width;
  if (plan.hidden_decoder == nullptr || !decode::fast_paths_enabled() || g.strip_observer != nullptr) return {0, w};
  const bool half = plan.output == display::output_strip_color_half || plan.output == display::output_strip_mono_half;
  const bool full = plan.output == display::output_strip_color || plan.output == display::output_strip_mono;
  if (!half && !full) return {0, w};
  const int32_t shown = half ? w / 2 : w;
  const int32_t cols = shown < kScreenWidth ? shown : kScreenWidth;
  const int32_t first = left_offset;
  return {first, first + (half ? 2 * cols : cols)};
}

void run_scan_plan(const ScanPlan& plan) {
  const DecoderState& d = g.decoder;
  const McuSpan span = shown_mcus(plan, g.settings.left_offset);
  ScanMap& map = g.scan_map;
  take_map(plan, span);
  size_t row = 0;
  // 32-bit positions: the last MCU may start near 32767 and end past it.
  for (int32_t y = 0; y < d.image_height; y += plan.mcu_height, ++row) {
    poll_break();
    int32_t x = 0;
    if (map.active) {
      go_to(map.enter[row]);
      x = span.first;
    }
    for (;; x += plan.mcu_width) {
      if (x >= span.end && map.active && still_on_map(map.leave[row])) break;
      if (x >= d.image_width) break;
      if (x < span.first || x >= span.end) {
        plan.hidden_decoder();
        continue;
      }
      plan.decoder();
      plan.converter(x);
    }
    if (g.strip_observer != nullptr) g.strip_observer->converted(g.strip_observer->context, plan.content, y);
    plan.output(y);
  }
  if (map.active) go_to(map.enter[row]);
  map.active = false;
}

PlanesReleased::~PlanesReleased() { release_planes(); }

}  // namespace taviren::scan
