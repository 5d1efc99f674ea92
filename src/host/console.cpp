// The console of the port: keys from the terminal (raw, without echo) or
// from whatever standard input is, and the bell. Extra key sources (a
// window) can be added by a presenter.
#include "host/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "host/signals.h"
#include "host/host_observer.h"
#include "host/key_sources.h"
#include "host/presenter.h"
#include "host/window_presenter.h"

namespace taviren::host {
namespace {

// Standard input that is not a terminal: one byte is one key, and the end of
// input counts as a key, so a script never hangs.
int pushed_back = -1;
bool input_ended = false;

bool stdin_is_terminal() { return isatty(STDIN_FILENO) != 0; }

bool stdin_readable(int timeout_ms) {
  pollfd p = {STDIN_FILENO, POLLIN, 0};
  return poll(&p, 1, timeout_ms) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

}  // namespace

bool key_waiting() {
  save_screen_if_asked();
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

void read_key() {
  before_key_wait();
  flush_messages();
  if (take_extra_key()) return;
  if (!stdin_is_terminal() && window_available()) {
    // A window is shown: only its keys (or closing it, or Ctrl-C) end the
    // wait, whatever standard input holds.
    while (!break_requested()) {
      save_screen_if_asked();
      if (take_extra_key()) return;
      pollfd none = {-1, 0, 0};
      poll(&none, 1, 50);
    }
    return;
  }
  if (!stdin_is_terminal()) {
    if (pushed_back >= 0) {
      pushed_back = -1;
      return;
    }
    // One byte, or the end of input, is the key; a window's key or a break
    // also ends the wait.
    while (!input_ended) {
      save_screen_if_asked();
      if (break_requested() || take_extra_key()) return;
      if (!stdin_readable(50)) continue;
      unsigned char byte = 0;
      if (read(STDIN_FILENO, &byte, 1) != 1) input_ended = true;
      return;
    }
    return;
  }
  RawTerminal raw;
  while (!break_requested()) {
    save_screen_if_asked();
    if (take_extra_key()) return;
    if (!stdin_readable(50)) continue;
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) == 1) return;
  }
}

void bell() {
  std::fputc(7, message_stream());
  flush_messages();
}


}  // namespace taviren::host
