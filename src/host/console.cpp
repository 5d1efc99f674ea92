// The console of the port: keys from the terminal (raw, without echo) or
// from whatever standard input is, and the bell. Extra key sources (a
// window) can be added by a presenter.
#include "host/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "host/host_observer.h"
#include "host/key_sources.h"
#include "host/presenter.h"
#include "host/window_presenter.h"
#include "port/signals.h"

namespace taviren::host {
namespace {

// Standard input that is not a terminal: one byte is one key, and the end of
// input counts as a key, so a script never hangs.
int pushed_back = -1;
bool input_ended = false;

// Asked once: standard input stays what it is for the process's life, and
// the console polls once per MCU row.
bool stdin_is_terminal() {
  static const bool terminal = isatty(STDIN_FILENO) != 0;
  return terminal;
}

bool stdin_readable(int timeout_ms) {
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

bool key_waiting() {
  save_screen_if_asked();
  // A break or an ending signal is no key: the viewer's emptying of the keys
  // typed ahead must end even when standard input never does (/dev/zero).
  if (port::stop_requested()) return false;
  if (extra_key_waiting()) return true;
  if (stdin_is_terminal()) return stdin_readable(0);
  // While a window is shown, its keys are the keys: a launcher's standard
  // input (closed, or empty) says nothing.
  if (window_shown()) return false;
  if (pushed_back >= 0) return true;
  if (input_ended || !stdin_readable(0)) return false;
  unsigned char byte = 0;
  if (read(STDIN_FILENO, &byte, 1) == 1) {
    pushed_back = byte;
    return true;
  }
  input_ended = true;
  return false;
}

namespace {

using Clock = std::chrono::steady_clock;

// The rest of an escape sequence, bytes that follow ESC at once; a lone ESC
// (nothing within 30 ms) is Escape itself.
ShowKey read_escape() {
  uint8_t seq[4] = {};
  int n = 0;
  while (n < 4 && stdin_readable(30)) {
    if (read(STDIN_FILENO, &seq[n], 1) != 1) break;
    ++n;
    const bool ends = n >= 2 && (seq[n - 1] == '~' || (seq[n - 1] >= 'A' && seq[n - 1] <= 'Z') ||
                                 (seq[n - 1] >= 'a' && seq[n - 1] <= 'z'));
    if (ends || (n == 1 && seq[0] != '[' && seq[0] != 'O')) break;
  }
  return key_of_sequence(seq, n);
}

}  // namespace

ShowKey read_key(const KeyWait& wait) {
  before_key_wait();
  flush_messages();
  const auto ends = [&wait](ShowKey k) { return k != ShowKey::none && (!wait.slideshow || k != ShowKey::other); };
  const auto timed_out = [&wait] { return wait.until && Clock::now() >= *wait.until; };
  // What ends every wait but a key: a break, the time, a file dropped on
  // the window (shown next), a key queued in the window.
  const auto outside = [&]() -> std::optional<ShowKey> {
    save_screen_if_asked();
    if (port::break_requested() || timed_out()) return ShowKey::none;
    if (dropped_file_waiting()) return ShowKey::next;
    for (ShowKey k = take_extra_key(); k != ShowKey::none; k = take_extra_key())
      if (ends(k)) return k;
    return std::nullopt;
  };
  if (!stdin_is_terminal() && window_available()) {
    // A window is shown: only its keys (or closing it, or Ctrl-C) end the
    // wait, whatever standard input holds.
    for (;;) {
      if (const auto k = outside()) return *k;
      pollfd none = {-1, 0, 0};
      poll(&none, 1, 50);
    }
  }
  if (!stdin_is_terminal()) {
    if (pushed_back >= 0) {
      const ShowKey k = key_of_byte(static_cast<uint8_t>(pushed_back));
      pushed_back = -1;
      if (ends(k)) return k;
    }
    // One byte, or the end of input, is the key; a window's key or a break
    // also ends the wait.
    while (!input_ended) {
      if (const auto k = outside()) return *k;
      if (!stdin_readable(50)) continue;
      unsigned char byte = 0;
      if (read(STDIN_FILENO, &byte, 1) != 1) break;
      const ShowKey k = key_of_byte(byte);
      if (ends(k)) return k;
    }
    input_ended = true;
    return ShowKey::next;
  }
  RawTerminal raw;
  for (;;) {
    if (const auto k = outside()) return *k;
    if (!stdin_readable(50)) continue;
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) != 1) continue;
    const ShowKey k = byte == 0x1B ? read_escape() : key_of_byte(byte);
    if (ends(k)) return k;
  }
}

void bell() {
  std::fputc(7, message_stream());
  flush_messages();
}


}  // namespace taviren::host
