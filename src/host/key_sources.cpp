// Extra key sources and the terminal's raw mode.
#include "host/key_sources.h"

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iterator>

namespace taviren::host {
namespace {

const KeySource* extra = nullptr;
volatile std::sig_atomic_t saved_valid = 0;
volatile std::sig_atomic_t raw_active = 0;
termios saved_mode = {};
termios raw_mode = {};

// SIGQUIT ends the process at once, core and all: the mode goes back first.
// (SIGINT, SIGTERM and SIGHUP only record a break, and the key wait then
// ends normally.)
constexpr int kEndingSignals[] = {SIGQUIT};
struct sigaction previous_actions[std::size(kEndingSignals)];

extern "C" void restore_and_reraise(int signal_number) {
  if (saved_valid != 0) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void catch_ending_signals() {
  struct sigaction action = {};
  action.sa_handler = restore_and_reraise;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &action, &previous_actions[i]);
}

void release_ending_signals() {
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) sigaction(kEndingSignals[i], &previous_actions[i], nullptr);
}

}  // namespace

void set_extra_key_source(const KeySource* source) { extra = source; }
bool extra_key_waiting() { return extra != nullptr && extra->waiting(extra->context); }
ShowKey take_extra_key() { return extra != nullptr ? extra->take(extra->context) : ShowKey::none; }

RawTerminal::RawTerminal() {
  if (tcgetattr(STDIN_FILENO, &saved_) != 0) return;
  termios raw = saved_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  saved_mode = saved_;
  raw_mode = raw;
  saved_valid = 1;
  catch_ending_signals();
  // A library that ends the process with exit (Xlib, when the display goes
  // away) skips every destructor: the mode is put back then too.
  static const bool at_exit = std::atexit(restore_terminal) == 0;
  static_cast<void>(at_exit);
  active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  raw_active = active_ ? 1 : 0;
}

RawTerminal::~RawTerminal() {
  raw_active = 0;
  if (active_) tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  if (saved_valid != 0) release_ending_signals();
  saved_valid = 0;
}

void leave_raw_mode_for_stop() {
  if (raw_active != 0) tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
}

void reenter_raw_mode_after_stop() {
  if (raw_active != 0) tcsetattr(STDIN_FILENO, TCSANOW, &raw_mode);
}

void restore_terminal() {
  raw_active = 0;
  if (saved_valid != 0) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_mode);
    release_ending_signals();
  }
  saved_valid = 0;
}

}  // namespace taviren::host
