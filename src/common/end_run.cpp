// The one way a run ends: message, display step, exit code.
#include "common/end_run.h"

#include <cerrno>
#include <cstdarg>

namespace taviren {

void end_run(int exit_code) { throw RunEnded{exit_code}; }

void fail(const RunEnd& end, DisplayStep step, int exit_code, const char* format, ...) {
  const int os_error = errno;  // before printing can change it
  va_list args;
  va_start(args, format);
  // Printing uses up args, so the explainer walks a copy taken beforehand.
  va_list again;
  va_copy(again, args);
  console::vprint(*end.console, format, args);
  va_end(args);
  const std::string line = end.explainer != nullptr ? end.explainer->explain(format, again, os_error, end.reader) : std::string();
  va_end(again);
  if (!line.empty()) end.console->observer->explain(line);
  // take_step accepts neither for_segment nor none, so the first is resolved here, by the flag's
  // value at the moment of failure, and the second skipped below.
  if (step == DisplayStep::for_segment)
    step = *end.in_eoi_step ? DisplayStep::restore_display : DisplayStep::text_on;
  if (step != DisplayStep::none) end.display->take_step(step);
  end_run(exit_code);
}

void honour_break(const RunEnd& end) {
  // Asking uses up the key press: a true answer must end the run here, as later polls would not
  // report it again.
  if (!console::take_break(*end.console)) return;
  end.display->take_step(DisplayStep::restore_display);
  end_run(kExitNormal);
}

}  // namespace taviren
