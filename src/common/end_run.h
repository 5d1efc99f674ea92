// The one way a run ends. Every error prints its message, puts the display
// back as far as it has come, and ends the run with its exit code.
//
// Ending is an exception caught by the entry point (the process's main, or a
// fuzzer or test harness), which then writes the port's files and returns the
// code; so nothing below main ever calls exit, and every buffer is released
// on the way out.
#pragma once

#include <cstdarg>
#include <string>

#include "common/console.h"

namespace taviren {

struct InputBuffer;

// Exit codes of the viewer.
inline constexpr int kExitNormal = 0;     // also Ctrl-C and "too many colours"
inline constexpr int kExitUsage = 1;      // usage shown
inline constexpr int kExitArguments = 2;  // bad option or name, cannot open
inline constexpr int kExitData = 3;       // input, format and palette-file errors
inline constexpr int kExitPicture = 4;    // unsupported picture, no memory

// How far the display is put back before the run ends.
enum class DisplayStep {
  none,             // nothing was touched yet
  text_on,          // before the picture display was set up
  restore_display,  // input and decoding errors, and everything after setup
  // A refused segment: text_on normally, restore_display in the EOI step.
  for_segment,
};

struct RunEnded {
  int exit_code;
};

// The display's way back, which the run supplies: text_on or
// restore_display (never none or for_segment).
class DisplayRestore {
 public:
  virtual void take_step(DisplayStep step) = 0;

 protected:
  ~DisplayRestore() = default;
};

// The run's own words for a failure: one line in English for standard
// error, beside the viewer's message (the format and arguments that message
// was printed with, and errno as it was when the run failed); "" for none.
class FailureExplainer {
 public:
  // `reader`: the input of the part of the run that failed, when that is
  // not the run's own (a reader on another thread); null otherwise.
  virtual std::string explain(const char* format, va_list args, int os_error, const InputBuffer* reader) = 0;

 protected:
  ~FailureExplainer() = default;
};

// What any stage reaches to end its run: the run's console, its display's
// way back, whether the pass is in its EOI step (where a refused segment
// comes after a picture may have been drawn), and its explainer.
struct RunEnd {
  Console* console;
  DisplayRestore* display;
  const bool* in_eoi_step;
  FailureExplainer* explainer = nullptr;
  // The input a failure's explanation names a position in; null: the run's.
  const InputBuffer* reader = nullptr;
};

// Ends the run with this code (throws RunEnded).
[[noreturn]] void end_run(int exit_code);

// Prints the message (a printf format of Shift-JIS bytes), gives the
// explainer's line to the observer, takes the display step and ends the run.
[[noreturn]] void fail(const RunEnd& end, DisplayStep step, int exit_code, const char* format, ...);

// Where MS-DOS would notice Ctrl-C (console polls, file reads, the key
// wait): when the observer says it was pressed, the display is restored and
// the run ends with exit code 0. The host's signal handler only records it.
void honour_break(const RunEnd& end);

}  // namespace taviren
