// Failures as values, and the noted failure of a read.
#include "common/end_run.h"

#include <cerrno>

namespace taviren {

// Builds the Failure values that stages return, and moves a reader's noted failure from RunEnd
// into a Status its stage can pass up.
Failure failure(int exit_code, DisplayStep step, const char* message) {
  Failure f;
  f.os_error = errno;  // first, before anything can change it
  f.exit_code = exit_code;
  f.step = step;
  f.message = message;
  return f;
}

Failure failure(int exit_code, DisplayStep step, const char* message, int number) {
  Failure f = failure(exit_code, step, message);
  f.number_count = 1;
  f.numbers[0] = number;
  return f;
}

Failure failure(int exit_code, DisplayStep step, const char* message, int first, int second) {
  Failure f = failure(exit_code, step, message);
  f.number_count = 2;
  f.numbers[0] = first;
  f.numbers[1] = second;
  return f;
}

// The text is copied only after errno is saved, so an allocation here cannot alter os_error.
Failure failure_with_text(int exit_code, DisplayStep step, const char* message, const std::string& text) {
  Failure f = failure(exit_code, step, message);
  f.text = text;
  return f;
}

Failure broken_off() { return failure(kExitNormal, DisplayStep::restore_display, nullptr); }

void note_failure(RunEnd& end, Failure f) {
  // After a failed read the reader supplies zeros, so later failures may be mere consequences; the
  // first one stays.
  if (!end.noted) end.noted = std::move(f);
}

Status take_noted(RunEnd& end) {
  if (!end.noted) return {};
  Status s(std::move(*end.noted));
  // Moving from the optional leaves it engaged; without the reset, failed() would stay true and a
  // second take would return a moved-from Failure.
  end.noted.reset();
  return s;
}

Status honour_break(Console& console) {
  // Asking uses up the key press, so a caller that drops this status loses the Ctrl-C.
  if (!console::take_break(console)) return {};
  return broken_off();
}

}  // namespace taviren
