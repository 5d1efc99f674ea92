// The signals of the process as the port handles them. Ctrl-C (SIGINT), a
// closed window, SIGTERM and SIGHUP only set a flag, which the run takes at
// the points where MS-DOS would notice Ctrl-C, and which the port's own long
// work (writing PNGs, waiting for a key) asks for often enough that a signal
// is noticed within 100 ms. SIGTERM and SIGHUP are not Ctrl-C: once the run
// has ended cleanly, the process ends by that signal (end_by_signal).
// SIGTSTP puts the terminal back before the process stops, and raw mode back
// after it continues. SIGPIPE is ignored: a closed standard output shows as
// a failed write.
#pragma once

namespace taviren::host {

// Installs the handlers of SIGINT, SIGTERM, SIGHUP and SIGTSTP, and ignores
// SIGPIPE.
void install_signal_handlers();
// Sets the break flag (a presenter's thread: the window was closed).
void request_break();
// True while the break flag is set.
bool break_requested();
// Clears the break flag; whether it was set.
bool take_break();
// Whether the port's own work should stop: a break is pending, or SIGTERM
// or SIGHUP came.
bool stop_requested();
// SIGTERM or SIGHUP when one came, else 0.
int ending_signal();
// When SIGTERM or SIGHUP came: ends the process by it, with its default
// action. Returns otherwise.
void end_by_signal();

// Signals that would interrupt a sequence on the terminal (a suspend) wait
// while one of these lives.
class SuspendHeld {
 public:
  SuspendHeld();
  ~SuspendHeld();
  SuspendHeld(const SuspendHeld&) = delete;
  SuspendHeld& operator=(const SuspendHeld&) = delete;
};

}  // namespace taviren::host
