// The signal handlers of the process.
#include "host/signals.h"

#include <atomic>
#include <csignal>

#include "host/key_sources.h"

namespace taviren::host {
namespace {

// Set by the handlers and by a presenter's thread, read and cleared by the
// main flow: lock-free atomics are safe in each.
std::atomic<int> break_flag = 0;
std::atomic<int> ending = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_break_signal(int signal_number) {
  if (signal_number != SIGINT) ending.store(signal_number);
  break_flag.store(1);
}

// Stops as SIGTSTP's default would, with the terminal as it was before the
// key wait; after SIGCONT the key wait's mode comes back.
extern "C" void on_suspend(int) {
  leave_raw_mode_for_stop();
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, nullptr);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);
  // Continued.
  struct sigaction again = {};
  again.sa_handler = on_suspend;
  sigemptyset(&again.sa_mask);
  sigaction(SIGTSTP, &again, nullptr);
  reenter_raw_mode_after_stop();
}

// Restarted: a write of the messages or of a file that a signal interrupts
// goes on (the flag is looked at afterwards); the key wait's poll still
// wakes.
void install(int signal_number, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  sigaction(signal_number, &action, nullptr);
}

}  // namespace

void install_signal_handlers() {
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) install(s, on_break_signal);
  install(SIGTSTP, on_suspend);
  install(SIGPIPE, SIG_IGN);
}

void request_break() { break_flag.store(1); }
bool break_requested() { return break_flag.load() != 0; }
bool take_break() { return break_flag.exchange(0) != 0; }
bool stop_requested() { return break_flag.load() != 0 || ending.load() != 0; }
int ending_signal() { return ending.load(); }

void end_by_signal() {
  const int signal_number = ending.load();
  if (signal_number == 0) return;
  install(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
}

SuspendHeld::SuspendHeld() {
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_BLOCK, &tstp, nullptr);
}

SuspendHeld::~SuspendHeld() {
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &tstp, nullptr);
}

}  // namespace taviren::host
