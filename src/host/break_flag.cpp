// The Ctrl-C flag of the process.
#include "host/break_flag.h"

#include <atomic>
#include <csignal>

namespace taviren::host {
namespace {

// Set by the SIGINT handler and by a presenter's thread (a closed window),
// read and cleared by the main flow: a lock-free atomic is safe in each.
std::atomic<int> break_flag = 0;
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_sigint(int) { break_flag.store(1); }

}  // namespace

void install_break_flag() {
  struct sigaction action = {};
  action.sa_handler = on_sigint;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

void request_break() { break_flag.store(1); }
bool break_requested() { return break_flag.load() != 0; }
bool take_break() { return break_flag.exchange(0) != 0; }

}  // namespace taviren::host
