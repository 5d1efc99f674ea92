// The viewer's entry point: options, file name, one or two passes, the
// palette file, the key wait.
#pragma once

#include <string>

#include "common/end_run.h"

namespace taviren {
struct Console;
struct RunState;
}

namespace taviren::driver {

// The program's own main: returns the run's exit code. A stage that fails
// returns its Failure up to here, and only here is it told: the message,
// the English line, the display put back.
int viewer_main(RunState& run);

// Prints a failure's message with its arguments (nothing for Ctrl-C).
void print_failure(Console& console, const Failure& failure);
// Tells a failure and puts the display back as far as it asks; returns its
// exit code.
int end_with_failure(RunState& run, const Failure& failure);

// After a prescan, with the file open again at its start: the palette is
// settled, and the decoding state starts afresh for the displaying pass.
void prepare_second_pass(RunState& run);

// The JPEG file of the run opened at its start (or its bytes, when the
// caller gave them), and closed.
Status open_jpeg_file(RunState& run);
void close_jpeg_file(RunState& run);

void print_banner(Console& console);
void print_usage(Console& console);
Status wait_at_end(RunState& run);
// The given name, with ".jpg" appended unless it has an extension, as the
// run's file_name (formed in scratch, as the original formed it).
void complete_file_name(RunState& run, const std::string& given);

}  // namespace taviren::driver
