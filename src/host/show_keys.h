// The keys of a run's key wait as a slideshow reads them, from the window,
// the terminal or standard input alike: what each asks for.
#pragma once

#include <cstdint>

namespace taviren::host {

enum class ShowKey : uint8_t {
  none,      // no key: the wait timed out, or ended by a break
  other,     // any other key: ends a single run's wait, nothing in a slideshow
  next,      // Space, n, Enter, Right, Page Down
  previous,  // p, Backspace, Left, Page Up
  quit,      // Escape, q
};

// A key typed on a terminal or read from standard input: one byte, or an
// escape sequence (ESC [ C and ESC O C for Right, ESC [ 6 ~ for Page Down,
// and so on). A lone ESC is Escape.
ShowKey key_of_byte(uint8_t byte);
ShowKey key_of_sequence(const uint8_t* bytes, int count);

}  // namespace taviren::host
