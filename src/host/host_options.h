// The port's own "--" options: read first, taken out of the argument list,
// never seen by the viewer's option parser.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "taviren/viewer.h"

namespace taviren::host {

enum class DisplayChoice { automatic, window, terminal, none };
enum class FitChoice { none, shrink, grow };

struct HostOptions {
  std::string pages_prefix;  // --pages=PREFIX: PREFIX-0.png and PREFIX-1.png
  std::string screen_file;   // --screen=FILE.png
  std::string decoded_file;  // --decoded=FILE.png
  std::string charset;       // --charset=sjis|utf-8 ("" = automatic)
  std::string lang;          // --lang=ja|en ("" = from the locale)
  DisplayChoice display = DisplayChoice::automatic;
  bool blend = false;
  bool square_pixels = false;
  bool help = false;
  bool version = false;
  bool transcode = true;   // --no-transcode: no conversion of progressive and arithmetic files
  int64_t max_memory = 0;  // --max-memory=MB, in bytes; 0: the conversion's default
  bool search = false;     // --search: the palette searched from the routine's
  FitChoice fit = FitChoice::none;  // --fit[=grow]: scale the picture into the screen
  bool apply_orientation = true;    // false with --orientation=ignore
  bool slideshow = false;           // --slideshow[=SECONDS]: every name is a file to show
  double slideshow_seconds = 0;     // moves on by itself after this long (0: only at a key)
  int threads = 0;                  // --threads=N; 0: the cores the process may use, at most 8
  Kernels kernels = Kernels::best;  // TAVIREN_KERNELS=plain|sse2|avx2
};

struct HostArguments {
  HostOptions options;
  std::vector<char*> viewer_args;  // argv without the "--" options
  std::string error;               // set when a "--" option is wrong
};

// Also refuses, before anything is read, two outputs that name the same
// file, and an output that names the picture (or the palette file of -f1).
HostArguments split_host_arguments(int argc, char** argv);


// The file the viewer will open for its arguments (options and the file's
// name, without the program's name): the name, with ".jpg" added when it
// has no extension, as the viewer adds it; "" when there is none.
std::string picture_name(const std::vector<std::string>& arguments);

// The threads a run uses: --threads, or the cores this process may run on,
// at most 8.
int run_threads(const HostOptions& options);

// The port's part of --help, after the viewer's usage text.
void print_host_usage();

}  // namespace taviren::host
