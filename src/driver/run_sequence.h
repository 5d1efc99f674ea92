// The viewer's entry point: options, file name, one or two passes, the
// palette file, the key wait.
#pragma once

#include <string>

namespace taviren {
struct Console;
struct RunState;
}

namespace taviren::driver {

// The program's own main: returns the exit code of a run that ends normally
// (0, or 1 after the usage text); every other end throws RunEnded.
int viewer_main(RunState& run);

// After a prescan, with the file open again at its start: the palette is
// settled, and the decoding state starts afresh for the displaying pass.
void prepare_second_pass(RunState& run);

void print_banner(Console& console);
void print_usage(Console& console);
void wait_at_end(RunState& run);
// The given name, with ".jpg" appended unless it has an extension, as the
// run's file_name (formed in scratch, as the original formed it).
void complete_file_name(RunState& run, const std::string& given);
// Position of the extension dot in a name (the last '.' not followed by ':'
// or '\'), or -1.
int find_extension_dot(const char* name);

}  // namespace taviren::driver
