// The signal handlers of the process.
#include "port/signals.h"

#include <atomic>
#include <csignal>

namespace taviren::port {
namespace {

// Set by the handlers and by a presenter's thread, read and cleared by the
// main flow: lock-free atomics are safe in each.
std::atomic<int> break_flag = 0;
std::atomic<int> ending = 0;
std::atomic<int> caught = 0;
std::atomic<bool> stopped = false;
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

SignalRules rules_given;

extern "C" void on_break_signal(int signal_number) {
  caught.store(signal_number);
  stopped.store(true);
  if (signal_number != SIGINT) ending.store(signal_number);
  break_flag.store(1);
}

void install(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = rules_given.restart ? SA_RESTART : 0;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

void set_blocked(int signal_number, bool blocked) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(blocked ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

// Stops as SIGTSTP's default would, after the program's own preparation;
// after SIGCONT the handler comes back and the program takes its terminal
// again.
extern "C" void on_suspend(int) {
  rules_given.before_stop();
  install(SIGTSTP, SIG_DFL);
  set_blocked(SIGTSTP, false);
  raise(SIGTSTP);
  // Continued.
  install(SIGTSTP, on_suspend);
  rules_given.after_continue();
}

}  // namespace

void install_signal_handlers(const SignalRules& rules) {
  rules_given = rules;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) install(s, on_break_signal);
  if (rules.before_stop != nullptr && rules.after_continue != nullptr) install(SIGTSTP, on_suspend);
  install(SIGPIPE, SIG_IGN);
}

void request_break() { break_flag.store(1); }
bool break_requested() { return break_flag.load() != 0; }
bool take_break() { return break_flag.exchange(0) != 0; }
bool stop_requested() { return break_flag.load() != 0 || ending.load() != 0; }
int ending_signal() { return ending.load(); }
const std::atomic<bool>& stop_signalled() { return stopped; }
int caught_signal() { return caught.load(); }

void raise_by_default(int signal_number) {
  install(signal_number, SIG_DFL);
  set_blocked(signal_number, false);
  raise(signal_number);
}

void end_by_signal() {
  const int signal_number = ending.load();
  if (signal_number != 0) raise_by_default(signal_number);
}

SuspendHeld::SuspendHeld() { set_blocked(SIGTSTP, true); }
SuspendHeld::~SuspendHeld() { set_blocked(SIGTSTP, false); }

}  // namespace taviren::port
