// The viewer's entry point: options, file name, one or two passes, the
// palette file, the key wait.
#pragma once

namespace taviren::driver {

// The program's own main: ends by throwing RunEnded with the exit code.
[[noreturn]] void viewer_main(int argc, char** argv);

// After a prescan, with the file open again at its start: the palette is
// settled, and the decoding state starts afresh for the displaying pass.
void prepare_second_pass();

void print_banner();
void print_usage();
void wait_at_end();
// Appends ".jpg" to the name in scratch unless it has an extension, and
// copies the result to file_name.
void complete_file_name();
// Position of the extension dot in a name (the last '.' not followed by ':'
// or '\'), or -1.
int find_extension_dot(const char* name);

}  // namespace taviren::driver
