// The signals of the process, for the viewer and for taviren-prepare alike.
// Ctrl-C (SIGINT), SIGTERM and SIGHUP only set flags, which the program asks
// at points of its own choosing: the viewer takes a break where MS-DOS would
// notice Ctrl-C, and its own long work (writing PNGs, waiting for a key)
// asks often enough that a signal is noticed within 100 ms; taviren-prepare
// stops its batch. SIGTERM and SIGHUP are not Ctrl-C: once the work has
// ended cleanly, the process ends by that signal (end_by_signal). Where the
// program asks for it, SIGTSTP puts the terminal back before the process
// stops, and takes it again after it continues. SIGPIPE is ignored: a closed
// standard output shows as a failed write.
#pragma once

#include <atomic>

namespace taviren::port {

struct SignalRules {
  // Whether a call the signal interrupts goes on (SA_RESTART): a write of
  // the messages or of a file then goes on, and the flag is looked at
  // afterwards; a poll still wakes.
  bool restart = true;
  // Called from the SIGTSTP handler before the process stops and after it
  // continues (async-signal-safe code only). Without them SIGTSTP keeps its
  // default action.
  void (*before_stop)() = nullptr;
  void (*after_continue)() = nullptr;
};

// Installs the handlers of SIGINT, SIGTERM and SIGHUP (and of SIGTSTP, see
// above), and ignores SIGPIPE.
void install_signal_handlers(const SignalRules& rules);

// Sets the break flag (a presenter's thread: the window was closed).
void request_break();
// True while the break flag is set.
bool break_requested();
// Clears the break flag; whether it was set.
bool take_break();
// Whether the program's own work should stop: a break is pending, or
// SIGTERM or SIGHUP came.
bool stop_requested();
// SIGTERM or SIGHUP when one came, else 0.
int ending_signal();

// Set once SIGINT, SIGTERM or SIGHUP came, never cleared (take_break leaves
// it): a batch that stops at the first of them asks this.
const std::atomic<bool>& stop_signalled();
// The last of SIGINT, SIGTERM and SIGHUP that came, 0 when none did.
int caught_signal();

// Ends the process by the signal, its default action back; returns only
// when that does not end it.
void raise_by_default(int signal_number);
// When SIGTERM or SIGHUP came: ends the process by it. Returns otherwise.
void end_by_signal();

// Signals that would interrupt a sequence on the terminal (a suspend) wait
// while one of these lives.
class SuspendHeld {
 public:
  SuspendHeld();
  ~SuspendHeld();
  SuspendHeld(SuspendHeld&&) = delete;  // and so never copied either
};

}  // namespace taviren::port
