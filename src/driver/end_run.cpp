// The one way a run ends: message, display step, exit code.
#include "driver/end_run.h"

#include <cstdarg>

#include "display/display_model.h"
#include "driver/console.h"
#include "driver/program_state.h"

namespace taviren {

void end_run(int exit_code) { throw RunEnded{exit_code}; }

void fail(DisplayStep step, int exit_code, const char* format, ...) {
  va_list args;
  va_start(args, format);
  console::vprint(format, args);
  va_end(args);
  if (step == DisplayStep::for_segment)
    step = g.in_eoi_step ? DisplayStep::restore_display : DisplayStep::text_on;
  if (step == DisplayStep::text_on) display::text_on();
  if (step == DisplayStep::restore_display) display::restore_display();
  end_run(exit_code);
}

}  // namespace taviren
