// The one way a run ends: message, display step, exit code.
#include "driver/end_run.h"

#include <cstdarg>

#include "display/display_model.h"
#include "driver/console.h"
#include "driver/run_state.h"

namespace taviren {

// Ends a run by throwing RunEnded, once fail has printed its message or honour_break has noticed a
// break and the display step is done.
void end_run(int exit_code) { throw RunEnded{exit_code}; }

void fail(RunState& run, DisplayStep step, int exit_code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  console::vprint(run.console, format, args);
  va_end(args);
  // for_segment is resolved first, so one of the two tests below then matches; none matches
  // neither and leaves the display alone.
  if (step == DisplayStep::for_segment)
    step = run.in_eoi_step ? DisplayStep::restore_display : DisplayStep::text_on;
  if (step == DisplayStep::text_on) display::text_on(run);
  if (step == DisplayStep::restore_display) display::restore_display(run);
  end_run(exit_code);
}

void honour_break(RunState& run) {
  if (!console::take_break(run.console)) return;
  display::restore_display(run);
  end_run(kExitNormal);
}

}  // namespace taviren
