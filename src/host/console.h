// The port's console: keys from a window, the terminal or standard input,
// and the bell. Messages are written by the run's observer (host_observer.h).
#pragma once

#include <chrono>
#include <optional>

#include "host/show_keys.h"

namespace taviren::host {

// Is a key waiting? With standard input not a terminal, a byte of it is a
// key and its end counts as one.
bool key_waiting();

// How a key wait ends: at any key, or, in a slideshow, only at next,
// previous or quit (a file dropped on the window counts as next); and, when
// `until` is set, by itself then.
struct KeyWait {
  bool slideshow = false;
  std::optional<std::chrono::steady_clock::time_point> until;
};

// Waits for one key: from the window while one is open, else from the
// terminal in raw mode without echo (an escape sequence is one key), else
// one byte of standard input, whose end counts as next. Returns the key, or
// none when the wait timed out or a break ended it.
ShowKey read_key(const KeyWait& wait = {});
// Sounds the bell.
void bell();

}  // namespace taviren::host
