// The files the port writes at the end of a run: both pages (--pages), the
// perceived screen (--screen) and the decoded picture (--decoded).
#pragma once

#include "host/host_options.h"

namespace taviren::host {

// Starts watching the decoded strips when --decoded was asked for.
void begin_run_outputs(const HostOptions& options);
// Writes what was asked for and what the run got to; prints a message naming
// each file that cannot be written and returns false then.
bool finish_run_outputs(const HostOptions& options);

// The pages and the perceived screen as the screen shows them (scroll
// applied): 640 x 400 palette indices of a page, and RGB of the mean.
void screen_indices(int page, uint8_t* out);
void perceived_screen(uint8_t* out_rgb);

}  // namespace taviren::host
