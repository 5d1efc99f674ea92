// The files the port writes for a run: both pages (--pages), the perceived
// screen (--screen) and the decoded picture (--decoded) at its end, and the
// files the run itself makes (the palette of -f1).
#pragma once

#include <string>
#include <string_view>

#include "host/host_options.h"
#include "taviren/viewer.h"

namespace taviren::host {

// Adds a strip of the displaying pass to the --decoded picture.
void record_decoded_strip(const StripView& strip);
// Writes what was asked for and what the run got to; prints a message naming
// each file that cannot be written and returns false then.
bool finish_run_outputs(const HostOptions& options, const Run& run);
// Drops what was gathered for the --decoded picture, writing nothing.
void discard_run_outputs();

// A file the run makes, through the output writer; a failure is said on
// standard error, naming the file and the reason.
bool write_run_file(const std::string& name, std::string_view bytes);
// One of the port's own lines on standard error ("taviren: ...").
void explain_on_stderr(std::string_view line);

}  // namespace taviren::host
