// Which presenter shows the graphics screen in a run, and the moments of the
// run that concern it: the start, the key wait, the end.
//
// --display=window|terminal|none; by default a window when a desktop display
// can be opened, else the terminal view when standard output is a terminal,
// else none (scripts and CI: the run's output stays as it always was).
#pragma once

#include "host/host_options.h"
#include "taviren/viewer.h"

namespace taviren::host {

// Before the viewer runs: starts the window's thread where one may open.
void begin_presenting(const HostOptions& options, Run& run);
// A slideshow's next run, after the first: the window and the terminal view
// show its screen from now on. Call before it runs.
void present_next_run(Run& run);
// Whether a window may show the run (--display and the desktop): the run's
// screen is then watched from the window's thread.
bool window_may_open(const HostOptions& options);
// The key wait is about to block: the terminal view draws the screen.
void before_key_wait();
// After the run ended: the terminal view draws a picture that stays on the
// screen (-i0, or a run that ended before its key wait).
void end_presenting();
// Last of all, with everything written and flushed: where a window is open
// (or opening) the process ends here with the exit code, and the system
// takes the window down. Tearing down SDL and the graphics driver in order
// costs tens of milliseconds, a tenth of a whole run of a large picture.
// Otherwise this returns.
void leave_presenting(int exit_code);

}  // namespace taviren::host
