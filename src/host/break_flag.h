// Ctrl-C as the port records it: SIGINT and a closed window only set a flag,
// which the run takes at the points where MS-DOS would notice Ctrl-C.
#pragma once

namespace taviren::host {

// Installs the SIGINT handler that sets the flag.
void install_break_flag();
// Sets the flag (a presenter's thread: the window was closed).
void request_break();
// True while the flag is set.
bool break_requested();
// Clears the flag; whether it was set.
bool take_break();

}  // namespace taviren::host
