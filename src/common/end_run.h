// How a run ends: every stage that fails returns a Failure (the exit code,
// the message and its arguments, how far the display must be undone), and
// only the run's driver prints the message, puts the display back and ends
// the run. Nothing below the driver prints a failure, throws or exits.
//
// The readers of the file are the one place where a failure cannot be
// returned at once: next_byte gives a byte on every call. A read that fails
// notes its Failure in the reading stage's RunEnd and gives zeros from then
// on; the stage looks at the note before it does anything that shows
// (before each MCU's output, before a segment is checked), so the run ends
// exactly where the failed read was.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "common/console.h"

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
};

// What happened to a run that ends before its end.
struct Failure {
  int exit_code = kExitNormal;
  DisplayStep step = DisplayStep::none;
  // The message, a printf format of Shift-JIS bytes from the catalogue, and
  // its arguments (numbers, or one text); null for an end without a
  // message (Ctrl-C).
  const char* message = nullptr;
  int number_count = 0;
  int numbers[2] = {0, 0};
  std::optional<std::string> text;
  // errno as it was where the run failed, for the English line.
  int os_error = 0;
  // The file position of the reader that failed (-1: the run's own reader,
  // wherever it stands).
  int64_t position = -1;
};

Failure failure(int exit_code, DisplayStep step, const char* message);
Failure failure(int exit_code, DisplayStep step, const char* message, int number);
Failure failure(int exit_code, DisplayStep step, const char* message, int first, int second);
Failure failure_with_text(int exit_code, DisplayStep step, const char* message, const std::string& text);
// Ctrl-C: the display restored, exit code 0, no message.
Failure broken_off();

// The result of a stage that may fail: empty when it did not.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Failure f) : failure_(std::make_unique<Failure>(std::move(f))) {}  // NOLINT: a failure is a status
  bool ok() const { return failure_ == nullptr; }
  const Failure& failure() const { return *failure_; }
  Failure take() { return std::move(*failure_); }

 private:
  std::unique_ptr<Failure> failure_;
};

// Returns from the calling function with the status of `expr` when it failed.
#define TAVIREN_TRY(expr)                   \
  do {                                      \
    ::taviren::Status try_status_ = (expr); \
    if (!try_status_.ok()) return try_status_; \
  } while (0)

// What a stage that reads the file reaches to notice Ctrl-C and to note a
// failed read: the run's console, and the first failure noted.
struct RunEnd {
  Console* console = nullptr;
  std::optional<Failure> noted;
};

inline bool failed(const RunEnd& end) { return end.noted.has_value(); }
// Keeps the first failure of a read; a later one changes nothing.
void note_failure(RunEnd& end, Failure f);
// The noted failure as a status (empty when none), taken out of `end`.
Status take_noted(RunEnd& end);

// Where MS-DOS would notice Ctrl-C (console polls, file reads, the key
// wait): a failure when the observer says it was pressed. The host's
// signal handler only records it.
Status honour_break(Console& console);

}  // namespace taviren
