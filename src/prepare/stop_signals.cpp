/*
 * Turns a stop signal into a flag that ordinary code polls, and keeps its number for the end of
 * the process.
 */
#include "prepare/stop_signals.h"

#include <csignal>
#include <cstdlib>

namespace taviren::prepare {
namespace {

std::atomic<bool> stop{false};
volatile std::sig_atomic_t caught = 0;

extern "C" void on_stop_signal(int signal_number) {
  // Stored before the flag, so whoever sees the flag finds the number.
  caught = signal_number;
  stop.store(true);
}

}  // namespace

// An atomic that locks could deadlock inside a handler.
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

std::atomic<bool>& stop_flag() { return stop; }

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) sigaction(s, &action, nullptr);
  // A closed pipe for the summary is a failed write, not a death.
  std::signal(SIGPIPE, SIG_IGN);
}

int stopping_signal() { return caught; }

void end_by_signal(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  // Reached only if the raised signal did not end the process, for instance when blocked; SIGINT
  // gives 130.
  std::_Exit(128 + signal_number);
}

}  // namespace taviren::prepare
