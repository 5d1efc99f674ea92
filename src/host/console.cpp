// The console of the port: messages in the chosen charset on standard output,
// keys from the terminal (raw, without echo) or from whatever standard input
// is, the bell. Extra key sources (a window) can be added by a presenter.
#include "driver/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "display/display_model.h"
#include "host/console_charset.h"
#include "host/key_sources.h"
#include "host/presenter.h"

namespace taviren::console {
namespace {

// Formats converted to UTF-8, by address: the formats are the catalogue's
// constants, so each is converted once.
const char* utf8_format(const char* format) {
  static std::map<const char*, std::string> converted;
  auto it = converted.find(format);
  if (it == converted.end()) it = converted.emplace(format, host::sjis_to_utf8(format)).first;
  return it->second.c_str();
}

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

void vprint(const char* format, va_list args) {
  if (host::console_charset() == host::Charset::utf8) format = utf8_format(format);
  std::vprintf(format, args);
}

void print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vprint(format, args);
  va_end(args);
}

void put(const char* message) {
  if (host::console_charset() == host::Charset::utf8) message = utf8_format(message);
  std::fputs(message, stdout);
}

const char* file_text(const char* sjis) {
  if (host::console_charset() == host::Charset::sjis) return sjis;
  static std::string text;
  text = host::sjis_to_utf8(sjis);
  return text.c_str();
}

bool key_waiting() {
  if (host::extra_key_waiting()) return true;
  if (stdin_is_terminal()) return stdin_readable(0);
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
  host::before_key_wait();
  std::fflush(stdout);
  if (host::take_extra_key()) return;
  if (!stdin_is_terminal()) {
    if (pushed_back >= 0) {
      pushed_back = -1;
      return;
    }
    // One byte, or the end of input, is the key; a window's key or a break
    // also ends the wait.
    while (!input_ended) {
      if (display::break_requested() || host::take_extra_key()) return;
      if (!stdin_readable(50)) continue;
      unsigned char byte = 0;
      if (read(STDIN_FILENO, &byte, 1) != 1) input_ended = true;
      return;
    }
    return;
  }
  host::RawTerminal raw;
  while (!display::break_requested()) {
    if (host::take_extra_key()) return;
    if (!stdin_readable(50)) continue;
    unsigned char byte = 0;
    if (read(STDIN_FILENO, &byte, 1) == 1) return;
  }
}

void bell() {
  std::fputc(7, stdout);
  std::fflush(stdout);
}

void flush() { std::fflush(stdout); }

}  // namespace taviren::console
