// The MCU-row loop that both scan drivers run, and the console poll between
// MCU rows.
#include "scan/scan_plan.h"

#include "display/display_model.h"
#include "driver/console.h"
#include "scan/scan_drivers.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {

void poll_break() {
  // The answer does not matter: asking is what lets a pending Ctrl-C through.
  static_cast<void>(console::key_waiting());
  display::honour_break();
}

void run_scan_plan(const ScanPlan& plan) {
  const DecoderState& d = g.decoder;
  // 32-bit positions: the last MCU may start near 32767 and end past it.
  for (int32_t y = 0; y < d.image_height; y += plan.mcu_height) {
    poll_break();
    for (int32_t x = 0; x < d.image_width; x += plan.mcu_width) {
      plan.decoder();
      plan.converter(x);
    }
    if (g.strip_observer != nullptr) g.strip_observer->converted(g.strip_observer->context, plan.content, y);
    plan.output(y);
  }
}

PlanesReleased::~PlanesReleased() { release_planes(); }

}  // namespace taviren::scan
