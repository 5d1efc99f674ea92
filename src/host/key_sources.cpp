// Extra key sources and the terminal's raw mode.
#include "host/key_sources.h"

#include <unistd.h>

namespace taviren::host {
namespace {

const KeySource* extra = nullptr;
bool saved_valid = false;
termios saved_mode = {};

}  // namespace

void set_extra_key_source(const KeySource* source) { extra = source; }
bool extra_key_waiting() { return extra != nullptr && extra->waiting(extra->context); }
bool take_extra_key() { return extra != nullptr && extra->take(extra->context); }

RawTerminal::RawTerminal() {
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  saved_mode = saved_;
  saved_valid = true;
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
}

RawTerminal::~RawTerminal() {
  if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  saved_valid = false;
}

void restore_terminal() {
  if (saved_valid) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  saved_valid = false;
}

}  // namespace taviren::host
