// The twelve option values of the command line, with their defaults, and the
// option parser that fills them.
#pragma once

#include <cstdint>

namespace taviren {
struct RunState;
}

namespace taviren {

struct Settings {
  int16_t left_offset;          // -o: picture column at the screen's left edge
  int16_t palette_source;       // -p: 0 .rgb file, 1..6 optimiser routine
  int16_t reduction_algorithm;  // -s: 0 high fidelity, other values high S/N
  int16_t output_file;          // -f: 1 writes the final palette as .rgb
  int16_t cutoff_rate;          // -v
  int16_t region_selection;     // -j
  int16_t error_limit;          // -e
  int16_t flicker_limit;        // -w
  int16_t chroma_weight;        // no option; always 1
  int16_t output_mode;          // -m: 0 colour, 1 mono, 2 half, 8 one-eighth
  int16_t detail_level;         // -i
  int16_t clear_mode;           // -c
};

namespace driver {

// Zeroes all program state, then stores the defaults.
void init_settings(RunState& run);

// Outcome of reading the arguments (after the port's own "--" options were
// taken out). The parser prints nothing; the run sequence prints and ends.
enum class ArgumentsResult { ok, usage, invalid, no_file_name };
struct ParsedArguments {
  ArgumentsResult result;
  const char* offending;  // the argument shown by the invalid-option message
};

// Reads options into Settings and copies the file name into scratch.
ParsedArguments parse_arguments(RunState& run, int argc, char** argv);

// The C library's "%d" conversion of `text` into `setting`: leading blanks and
// a sign are taken, reading stops at the first non-digit, and the setting keeps
// its value when no digit is read. Returns false when nothing at all follows
// (end of input), which makes the option's value missing.
bool scan_decimal(const char* text, int16_t& setting);

}  // namespace driver
}  // namespace taviren
