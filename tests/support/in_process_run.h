// Runs the whole viewer inside the test program on given bytes, through the
// core's API, thousands of times a second where starting the binary would
// take minutes: the messages are caught, every key wait ends at once, as
// with standard input at its end. Also checks that a failing run's last line
// is a failure message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace taviren::test {

struct InProcessResult {
  int exit_code = -1;
  std::string out;       // Shift-JIS bytes as printed
  bool decoded = false;  // with --decoded: the file was written and reads back
  int strips = 0;        // strips the run told its observer
  std::string err;       // what the run and its outputs said on standard error
};

// One folder holding the picture (and a palette file for -p0) for many runs.
struct InProcessViewer {
  InProcessViewer();
  ~InProcessViewer();
  InProcessViewer(const InProcessViewer&) = delete;
  InProcessViewer& operator=(const InProcessViewer&) = delete;

  // options: blank-separated viewer options, e.g. "-i0 -m1"; "--decoded"
  // also writes the decoded picture as the port does, "--fit" fits it into
  // the screen.
  InProcessResult run(const std::string& options, const std::vector<uint8_t>& jpeg);

  TempDir dir;
  std::string picture;
};

// Does text match the printf format (%d, %u, %x, %X, %s, %c with flags and
// widths; any text stands for a %s)?
bool matches_format(const std::string& text, const char* format);

// The last line of the output (with its line end), or the text after the
// last line end when the output does not end with one.
std::string last_line(const std::string& out);

// The messages that end a run with exit code 2, 3 or 4 once the file name
// was taken (a bad option value, or whatever the file holds).
// The message may stand at the end of a longer last line.
// Returns the name of the one the output ends with, or "" when none.
std::string failure_message_at_end(const std::string& out);

}  // namespace taviren::test
