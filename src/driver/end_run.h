// The one way a run ends. Every error prints its message, puts the display
// back as far as it has come, and ends the run with its exit code.
//
// Ending is an exception caught by the entry point (the process's main, or a
// fuzzer or test harness), which then writes the port's files and returns the
// code; so nothing below main ever calls exit, and every buffer is released
// on the way out.
#pragma once

namespace taviren {
struct RunState;
}

namespace taviren {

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

// Ends the run with this code (throws RunEnded).
[[noreturn]] void end_run(int exit_code);

// Prints the message (a printf format of Shift-JIS bytes), takes the display
// step and ends the run.
[[noreturn]] void fail(RunState& run, DisplayStep step, int exit_code, const char* format, ...);

// Where MS-DOS would notice Ctrl-C (console polls, file reads, the key
// wait): when the observer says it was pressed, the display is restored and
// the run ends with exit code 0. The host's signal handler only records it.
void honour_break(RunState& run);

}  // namespace taviren
