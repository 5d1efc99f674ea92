// Ctrl-C, SIGTERM and SIGHUP during a batch: the handler only records the
// signal and sets the stop flag that every run asks; the batch then ends its
// files without writing more, removes what it was writing, and the process
// ends by the same signal, as a shell expects of an interrupted command.
#pragma once

#include <atomic>

namespace taviren::prepare {

// The flag the runs ask (through their observers' break poll).
std::atomic<bool>& stop_flag();

void install_stop_signals();

// The signal that stopped the batch, 0 when none did.
int stopping_signal();

// Ends the process by the signal that stopped it, its default action back.
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace taviren::prepare
