// Keys from outside the terminal (a presenter's window), and the terminal's
// raw mode for the key wait.
#pragma once

#include <termios.h>

#include "host/show_keys.h"

namespace taviren::host {

struct KeySource {
  void* context;
  bool (*waiting)(void* context);  // is a key queued?
  ShowKey (*take)(void* context);  // takes one queued key; none when there is none
};

// At most one extra source (the window); nullptr removes it.
void set_extra_key_source(const KeySource* source);
bool extra_key_waiting();
ShowKey take_extra_key();

// Puts the terminal on standard input into raw mode without echo (Ctrl-C
// still raises SIGINT) for its lifetime, and back on every way out.
class RawTerminal {
 public:
  RawTerminal();
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

 private:
  bool active_ = false;
  termios saved_ = {};
};

// Puts back any terminal mode that is still changed (for abnormal ends).
void restore_terminal();

// For the suspend handler (async-signal-safe): the terminal as it was before
// the key wait while the process is stopped, and raw again once continued.
void leave_raw_mode_for_stop();
void reenter_raw_mode_after_stop();

}  // namespace taviren::host
