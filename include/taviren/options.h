// The viewer's own options (-m1, /p3, ...): their values, defaults and
// ranges, and the one parser that reads them as the viewer reads its command
// line. The viewer, its port and the companions all read options here, so a
// spelling the viewer takes ("-f01", "-F1x", "/f 1") means the same to all.
//
//   taviren::ParsedArguments parsed = taviren::parse_viewer_arguments({"-m1", "-f01", "photo"});
//   parsed.result == taviren::ArgumentsResult::ok;
//   parsed.options.output_file == 1;  parsed.file_name == "photo";
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "taviren/export.h"
namespace taviren {

// The viewer's exit codes.
enum class ExitCode : int {
  normal = 0,     // also Ctrl-C and a picture refused for too many colours
  usage = 1,      // the usage text was shown
  arguments = 2,  // bad option or file name, the JPEG file cannot be opened
  data = 3,       // read errors, malformed JPEG data, .rgb file problems
  picture = 4,    // a picture the display cannot handle, not enough memory
};

// -m: what the displaying pass draws.
enum class OutputMode : int16_t { color = 0, mono = 1, half = 2, eighth = 8 };

// -p: where the palette comes from when the file holds no palette hint.
enum class PaletteSource : int16_t {
  rgb_file = 0,  // the .rgb file beside the picture
  routine_1 = 1,
  routine_2 = 2,
  routine_3 = 3,
  routine_4 = 4,
  routine_5 = 5,  // the default
  routine_6 = 6,
};

// Each field is the value of its option letter, with the command line's
// defaults. A run checks them as it checks the command line's and refuses a
// value out of range with the same message, naming the option as it would
// be written ("-m3").
struct Options {
  int16_t output_mode = 0;          // -m: an OutputMode
  int16_t left_offset = 0;          // -o: picture column at the screen's left edge
  int16_t clear_mode = 2;           // -c: 0..2
  int16_t palette_source = 5;       // -p: a PaletteSource
  int16_t reduction_algorithm = 0;  // -s: 0..2
  int16_t error_limit = 800;        // -e: 0 or more
  int16_t flicker_limit = 250;      // -w: 0 or more
  int16_t cutoff_rate = 2000;       // -v: 0 or more
  int16_t region_selection = 700;   // -j: more than 16
  int16_t output_file = 0;          // -f: 1 writes the palette used as .rgb
  int16_t detail_level = 1;         // -i: 0 or more (a negative value means 1)
};

// One option letter: its field, and the values a run accepts. -m takes only
// 0, 1, 2 and 8 within its range; -i takes any value (a negative one, or
// none, means 1), and -o any value.
struct OptionRule {
  char letter;
  int16_t Options::*field;
  int16_t min;
  int16_t max;
};

// The eleven letters, in the order a run checks given Options (-m -o -c -p
// -s -e -w -v -j -f -i).
TAVIREN_API std::span<const OptionRule> option_rules();

// Whether a value is one the letter's option accepts.
TAVIREN_API bool option_accepts(const OptionRule& rule, int16_t value);

// Whether a command-line argument is one of the viewer's options: -x, or /x
// without a second slash (with one, it is an absolute path).
TAVIREN_API bool is_viewer_option(std::string_view argument);

// Reads one option argument ("-m1", "/P3") into `options` as the viewer
// does: the letter in either case, the number as C's "%d" reads it (leading
// blanks and a sign taken, the digits up to the first other character,
// wrapping at 16 bits). False when the viewer refuses it: an unknown letter,
// no value, a value out of range. "-?" is refused here: it asks for usage.
TAVIREN_API bool read_viewer_option(std::string_view argument, Options& options);

enum class ArgumentsResult { ok, usage, invalid, no_file_name };

// The longest file name a run takes (it adds ".jpg" to one without an
// extension); a longer one is refused like a second name.
inline constexpr size_t kMaxArgumentName = 4092;

struct ParsedArguments {
  ArgumentsResult result = ArgumentsResult::no_file_name;
  Options options;         // as far as they were read
  std::string file_name;   // as given, without the ".jpg" a run may add
  std::string offending;   // the argument the viewer names when invalid
};

// The viewer's arguments (options and the file's name, without the
// program's name), read as the viewer reads its command line: the first
// "-?" or bad argument ends the reading; no argument at all asks for usage.
TAVIREN_API ParsedArguments parse_viewer_arguments(const std::vector<std::string>& arguments);

// Where a file name's extension begins: its last dot, when no '/', ':' or
// '\' follows it (a drive's and a DOS folder's end count as a folder's); -1
// when the name has none. A run opens a name without one with ".jpg" added,
// and names the palette file beside a picture by the part before it.
TAVIREN_API int extension_dot(std::string_view name);

// The first value of `options` a run refuses, written as on the command
// line ("-m3"), or "" when a run takes them all.
TAVIREN_API std::string refused_option(const Options& options);

}  // namespace taviren
