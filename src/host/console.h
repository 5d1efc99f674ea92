// The port's console: keys from a window, the terminal or standard input,
// and the bell. Messages are written by the run's observer (host_observer.h).
#pragma once

namespace taviren::host {

// Is a key waiting? With standard input not a terminal, a byte of it is a
// key and its end counts as one.
bool key_waiting();
// Waits for one key: from the window while one is open, else from the
// terminal in raw mode without echo, else one byte of standard input.
void read_key();
// Sounds the bell.
void bell();

}  // namespace taviren::host
