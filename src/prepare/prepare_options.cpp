/*
 * Turns the command line into a ParsedCommandLine in two stages. The loop in parse_command_line
 * sorts arguments into file names, long options and one-dash viewer options; the two take_ helpers
 * store what they read and hand back "" or the message for the user. The first message ends the
 * loop. Rules that join several options are tested after it, so the order in which options are
 * given does not matter to them.
 */
#include "prepare/prepare_options.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "port/option_numbers.h"
#include "port/transcode.h"

namespace taviren::prepare {
namespace {

// A viewer option of the palette; "" when taken, else why not.
std::string take_viewer_option(const char* arg, Options& o) {
  // strchr also finds the terminating zero of its list, so an empty letter needs the second test.
  if (std::strchr("psewvjPSEWVJ", arg[1]) == nullptr || arg[1] == '\0')
    return std::string("unknown option ") + arg +
           " (the viewer's options here are -p -v -j -w -s -e; a file whose name begins with - goes after --)";
  if (!read_viewer_option(arg, o))
    return std::string("bad value in ") + arg + " (taviren -? gives the ranges of the viewer's options)";
  return "";
}

// substr cuts the count to what is there, so an argument shorter than the prefix, "--o" against
// "--out=", compares unequal and throws nothing.
bool starts(std::string_view arg, std::string_view prefix) { return arg.substr(0, prefix.size()) == prefix; }

std::string take_long_option(std::string_view arg, PrepareOptions& o) {
  if (starts(arg, "--out=")) {
    o.out_dir = arg.substr(6);
    // An empty folder is refused here because an empty out_dir later means that --out was not
    // given.
    if (o.out_dir.empty()) return "--out needs a folder: --out=DIR";
    return "";
  }
  // The comma operator sets the flag first, then returns "" for success.
  if (arg == "--in-place") return o.in_place = true, "";
  if (arg == "--strip") return o.strip = true, "";
  if (arg == "--rgb") return o.write_rgb = true, "";
  if (arg == "--search") return o.search = true, "";
  if (arg == "--help") return o.help = true, "";
  if (arg == "--version") return o.version = true, "";
  if (starts(arg, "--hint=")) {
    const std::string_view kind = arg.substr(7);
    if (kind == "palette") o.hint = HintKind::palette;
    else if (kind == "pairs") o.hint = HintKind::pairs;
    else if (kind == "mono16") o.hint = HintKind::mono16;
    else if (kind == "mono256") o.hint = HintKind::mono256;
    else if (starts(kind, "text:")) {
      o.hint = HintKind::text;
      o.text = kind.substr(5);
      // Counted in bytes, not characters: UTF-8 text reaches the limit sooner. An empty text
      // passes.
      if (o.text.size() > kMaxHintText)
        return "the text of --hint=text: holds " + std::to_string(o.text.size()) + " bytes; the viewer reads at most " +
               std::to_string(kMaxHintText);
    } else {
      return "unknown hint in " + std::string(arg) + " (palette, pairs, mono16, mono256 or text:STRING)";
    }
    return "";
  }
  if (starts(arg, "--max-memory=") || arg == "--max-memory") {
    // The prefix has 13 characters, the bare "--max-memory" only 12, and substr(13) on that would
    // throw; min makes it substr(12), an empty value. A result of 0 means refused.
    o.max_memory = port::max_memory_option(std::string(arg.substr(std::min(arg.size(), size_t{13}))).c_str());
    return o.max_memory == 0 ? port::kMaxMemoryRule : "";
  }
  if (starts(arg, "--lang=")) {
    o.lang = arg.substr(7);
    // Only tests the name: `named` is dropped and o.language stays as it was.
    if (Language named; !language_named(o.lang, named)) return "--lang must be ja or en";
    return "";
  }
  if (starts(arg, "--jobs=")) {
    // The upper bound also keeps the cast to int below from losing anything.
    const std::optional<long> n = port::whole_number(arg.substr(7), 1, 1024);
    if (!n) return "--jobs needs a number from 1 to 1024";
    o.jobs = static_cast<int>(*n);
    return "";
  }
  // An option that needs a value ends up here when its = is missing, as in "--out DIR".
  return "unknown option " + std::string(arg) + " (taviren-prepare --help lists them)";
}

}  // namespace

ParsedCommandLine parse_command_line(int argc, char** argv) {
  ParsedCommandLine parsed;
  PrepareOptions& o = parsed.options;
  bool options_end = false;
  for (int i = 1; i < argc && parsed.error.empty(); ++i) {
    const char* arg = argv[i];
    // A lone "-" and an empty argument count as file names, as does everything after "--", a
    // second "--" included.
    if (options_end || arg[0] != '-' || arg[1] == '\0') {
      o.files.emplace_back(arg);
    } else if (std::strcmp(arg, "--") == 0) {
      options_end = true;
    } else if (arg[1] == '-') {
      parsed.error = take_long_option(arg, o);
    } else {
      parsed.error = take_viewer_option(arg, o.viewer);
    }
  }
  // --help and --version need neither files nor a destination, but a bad option beside them still
  // leaves an error set.
  if (!parsed.error.empty() || o.help || o.version) return parsed;
  // True when both or neither are given: --in-place alone compares true with false and passes,
  // both together true with true.
  if (o.in_place == !o.out_dir.empty()) parsed.error = "say where the prepared files go: --out=DIR or --in-place";
  else if (o.files.empty()) parsed.error = "no file given: taviren-prepare [options] --out=DIR FILE...";
  else if (o.search && (o.strip || (o.hint != HintKind::palette && o.hint != HintKind::pairs)))
    parsed.error = "--search chooses the palette of --hint=palette or --hint=pairs";
  else if (o.write_rgb && (o.strip || (o.hint != HintKind::palette && o.hint != HintKind::pairs)))
    parsed.error = "--rgb writes the palette of --hint=palette or --hint=pairs";
  return parsed;
}

// The kinds, ranges and defaults are spelled out by hand, so a change to the parsing above has to
// be repeated here.
void print_help() {
  std::fputs(
      "Usage: taviren-prepare [options] (--out=DIR | --in-place) FILE...\n"
      "Writes the KORVA palette hint into JPEG files, so that taviren shows each\n"
      "in one pass with the palette chosen here. A progressive or arithmetic-coded\n"
      "file is converted losslessly to baseline first, which the hint then goes in.\n"
      "\n"
      "  --out=DIR        write the prepared copies into DIR (made if missing)\n"
      "  --in-place       replace each file with its prepared copy\n"
      "  --hint=KIND      palette (default), pairs, mono16, mono256 or text:STRING\n"
      "  --strip          remove every KORVA segment instead\n"
      "  --rgb            also write the palette as NAME.rgb beside the copy\n"
      "  --search         search for a palette the eye sees better than the\n"
      "                   built-in routines'\n"
      "  --jobs=N         files prepared at once (default: one per core)\n"
      "  --max-memory=MB  the memory such a conversion may take (default: 256\n"
      "                   times the file's size, at least 128 and at most 1024)\n"
      "  --lang=ja|en     language of the viewer that checks each file, as taviren\n"
      "                   takes --lang and the locale (these lines stay English)\n"
      "  -p0..-p6         palette: the .rgb file beside the picture, or the\n"
      "                   viewer's optimiser routine (default -p5)\n"
      "  -vN -jN -wN -sN -eN  the viewer's options, as taviren reads them\n"
      "  --help, --version\n"
      "\n"
      "Exit code 0 when every file was prepared, 1 when any failed, 2 for a bad\n"
      "command line. A file name that begins with - goes after --.\n",
      stdout);
}

}  // namespace taviren::prepare
