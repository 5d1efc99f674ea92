// The defaults of the option values (common/settings.h) and the option
// parser that fills them.
#pragma once

#include <cstdint>

#include "common/settings.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// Zeroes all program state, then stores the defaults.
void init_settings(RunState& run);

// Outcome of reading the arguments (after the port's own "--" options were
// taken out). The parser prints nothing; the run sequence prints and ends.
enum class ArgumentsResult { ok, usage, invalid, no_file_name };
struct ParsedArguments {
  ArgumentsResult result;
  const char* offending;  // the argument shown by the invalid-option message
};

// Reads options into Settings and copies the file name into scratch (the
// run's given_name when the arguments hold none).
ParsedArguments parse_arguments(RunState& run, int argc, char** argv);

// The C library's "%d" conversion of `text` into `setting`: leading blanks and
// a sign are taken, reading stops at the first non-digit, and the setting keeps
// its value when no digit is read. Returns false when nothing at all follows
// (end of input), which makes the option's value missing.
bool scan_decimal(const char* text, int16_t& setting);

}  // namespace taviren::driver
