// Parsing of the port's "--" options.
#include "host/host_options.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "port/file_names.h"
#include "port/option_numbers.h"
#include "port/output_file.h"
#include "port/transcode.h"
#include "taviren/viewer.h"

namespace taviren::host {

using port::has_extension;
using port::name_stem;
using port::same_file;

namespace {

// Returns the value of "--name=value", or nullptr when arg is not that option.
const char* value_of(const char* arg, const char* name) {
  // A matching prefix is not enough, the character after it decides. For the name "--fit",
  // "--fit=grow" gives "grow" and "--fitting" gives nullptr. The result points into arg, so
  // nothing is copied.
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0) return nullptr;
  if (arg[n] == '=') return arg + n + 1;
  // "--name" and "--name=" both come back as "". A caller that must tell them apart looks at
  // arg[n] itself, as --slideshow does.
  if (arg[n] == '\0') return "";  // present without a value
  return nullptr;
}


// The files the run will write and the files it reads, with what names them.
struct Named {
  // The option as the error message shows it, or "the picture"; file is the path that gets
  // compared.
  std::string what;
  std::string file;
};

// Gathers the files to be written and the pictures to be read, then compares them pair by pair.
// Returns the message for the first clash, or "" when there is none. It needs the complete options
// and viewer_args, so it runs after parsing.
std::string same_file_error(const HostArguments& args) {
  const HostOptions& o = args.options;
  std::vector<Named> outputs;
  if (!o.pages_prefix.empty()) {
    outputs.push_back({"--pages", o.pages_prefix + "-0.png"});
    outputs.push_back({"--pages", o.pages_prefix + "-1.png"});
  }
  if (!o.screen_file.empty()) outputs.push_back({"--screen", o.screen_file});
  if (!o.decoded_file.empty()) outputs.push_back({"--decoded", o.decoded_file});
  std::vector<Named> pictures;
  // The options as the viewer will read them, so that every spelling of -f1
  // ("-f01", "/F1x") counts. A run the viewer refuses writes nothing, and
  // its own message says why.
  Options viewer;
  // Starts at 1 because viewer_args[0] is the program's name, which would otherwise count as a
  // picture.
  for (size_t i = 1; i < args.viewer_args.size(); ++i) {
    const std::string arg = args.viewer_args[i];
    if (is_viewer_option(arg)) {
      if (!read_viewer_option(arg, viewer)) return "";
      continue;
    }
    // The name gets its extension before the comparison, so "photo" is checked as photo.jpg, the
    // file that will be opened.
    pictures.push_back({"the picture", has_extension(arg) ? arg : arg + ".jpg"});
  }
  // Waits until the loop is over, since -f1 may come after the picture's name and the last value
  // read counts.
  if (viewer.output_file == 1)
    for (const Named& p : pictures) outputs.push_back({"-f1", name_stem(p.file) + ".rgb"});
  for (size_t i = 0; i < outputs.size(); ++i) {
    // Starting at i + 1 compares each pair once and no output with itself.
    for (size_t j = i + 1; j < outputs.size(); ++j)
      if (same_file(outputs[i].file, outputs[j].file))
        return "taviren: " + outputs[i].what + " and " + outputs[j].what + " both write " + outputs[j].file;
    // The palette file that is the picture is the run's to refuse (exit 3).
    for (const Named& p : pictures)
      if (outputs[i].what != "-f1" && same_file(outputs[i].file, p.file))
        return "taviren: " + outputs[i].what + " would overwrite the picture " + p.file;
  }
  return "";
}

}  // namespace

int run_threads(const HostOptions& options) {
  // An explicit number skips the cap below: --threads=32 gives 32, though 32 available cores would
  // give 8. The parser has already held it to 1 to 64.
  if (options.threads > 0) return options.threads;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  // A failed call counts as one core, so decoding still goes ahead. The affinity mask is used
  // rather than the machine's core count, so a process pinned to 2 cores gets 2 threads.
  const int n = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  return n < 1 ? 1 : n > 8 ? 8 : n;
}


std::string picture_name(const std::vector<std::string>& arguments) {
  // The first argument that is not an option wins. The program's name must not be in the list, or
  // it would be taken for the picture.
  for (const std::string& arg : arguments)
    if (!is_viewer_option(arg)) return port::opened_name(arg);
  return "";
}

// One pass from left to right, then the checks that need all the options together. The first error
// returns at once with the options only partly filled, so a caller must look at error before using
// the rest. viewer_args keeps the pointers from argv, which must therefore outlive the result.
HostArguments split_host_arguments(int argc, char** argv) {
  HostArguments out;
  HostOptions& o = out.options;
  out.viewer_args.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    char* arg = argv[i];
    // Names, "-x" options and a lone "-" go on to the viewer in their order. A bare "--" stays
    // here and ends as an unknown option.
    if (std::strncmp(arg, "--", 2) != 0) {
      out.viewer_args.push_back(arg);
      continue;
    }
    // The options that simply store their text. Each target points into out.options, so a repeated
    // option overwrites the earlier value.
    struct Valued {
      const char* name;
      std::string* target;
    } valued[] = {{"--pages", &o.pages_prefix},
                  {"--screen", &o.screen_file},
                  {"--decoded", &o.decoded_file},
                  {"--charset", &o.charset},
                  {"--lang", &o.lang}};
    // Shared by this table and the flag table at the end of the loop body; the options between
    // them leave by continue or return.
    bool known = false;
    for (const Valued& v : valued) {
      const char* value = value_of(arg, v.name);
      if (value == nullptr) continue;
      known = true;
      // Refusing an empty value lets "" in these fields mean "not given" everywhere else.
      if (*value == '\0') {
        out.error = std::string("taviren: option ") + v.name + " needs a value (" + v.name + "=...)";
        return out;
      }
      *v.target = value;
    }
    if (known) {
      // Runs after any option of the table, so an empty charset has to pass. --pages=out alone
      // leaves it empty and is accepted.
      if (!o.charset.empty() && o.charset != "sjis" && o.charset != "utf-8") {
        out.error = "taviren: --charset must be sjis or utf-8";
        return out;
      }
      // named is only there to test the spelling; the text stays in o.lang, which message_choice
      // reads later.
      if (Language named; !o.lang.empty() && !language_named(o.lang, named)) {
        out.error = "taviren: --lang must be ja or en";
        return out;
      }
      continue;
    }
    // A bare --display yields "", which matches none of the three words and so ends in the error.
    if (const char* value = value_of(arg, "--display")) {
      if (std::strcmp(value, "window") == 0) o.display = DisplayChoice::window;
      else if (std::strcmp(value, "terminal") == 0) o.display = DisplayChoice::terminal;
      else if (std::strcmp(value, "none") == 0) o.display = DisplayChoice::none;
      else {
        out.error = "taviren: --display must be window, terminal or none";
        return out;
      }
      continue;
    }
    if (std::strcmp(arg, "--fit") == 0 || std::strcmp(arg, "--fit=grow") == 0) {
      // "--fit" is 5 characters long, so arg[5] is '=' in "--fit=grow" and the closing zero in
      // "--fit". Either way the index stays inside the string.
      o.fit = arg[5] == '=' ? FitChoice::grow : FitChoice::shrink;
      continue;
    }
    // Reached only by other values, such as "--fit=" or "--fit=shrink". A longer word like
    // "--fitting" gives nullptr here and falls through to the unknown option.
    if (value_of(arg, "--fit") != nullptr) {
      out.error = "taviren: --fit takes no value but grow (--fit or --fit=grow)";
      return out;
    }
    if (const char* value = value_of(arg, "--slideshow")) {
      o.slideshow = true;
      // A bare --slideshow leaves slideshow_seconds as it is, 0 unless an earlier one set it, and
      // 0 means that only a key moves on.
      if (arg[std::strlen("--slideshow")] == '=') {  // an empty value is no number either
        const std::optional<double> seconds = port::positive_decimal(value, 86400);
        if (!seconds) {
          out.error = "taviren: --slideshow=SECONDS takes a number of seconds above 0 (up to 86400)";
          return out;
        }
        o.slideshow_seconds = *seconds;
      }
      continue;
    }
    if (const char* value = value_of(arg, "--threads")) {
      const std::optional<long> n = port::whole_number(value, 1, 64);
      if (!n) {
        out.error = "taviren: --threads=N takes a number from 1 to 64";
        return out;
      }
      // The range check above makes the narrowing from long harmless: at most 64 arrives here.
      o.threads = static_cast<int>(*n);
      continue;
    }
    if (const char* value = value_of(arg, "--max-memory")) {
      o.max_memory = port::max_memory_option(value);
      // 0 is the parser's sign of a bad value and also the field's "use the default". Without this
      // stop a mistyped size would quietly run with the default.
      if (o.max_memory == 0) {
        out.error = std::string("taviren: ") + port::kMaxMemoryRule;
        return out;
      }
      continue;
    }
    if (std::strcmp(arg, "--transcode") == 0 || std::strcmp(arg, "--no-transcode") == 0) {
      // The first letter after the dashes tells the two spellings apart: 't' in "--transcode", 'n'
      // in "--no-transcode".
      o.transcode = arg[2] == 't';  // the last one given counts
      continue;
    }
    if (const char* value = value_of(arg, "--orientation")) {
      // "ignore" is the one accepted word, so a bare --orientation is refused too.
      if (std::strcmp(value, "ignore") != 0) {
        out.error = "taviren: --orientation must be ignore (--orientation=ignore)";
        return out;
      }
      o.apply_orientation = false;
      continue;
    }
    // Switches without a value, compared whole: "--blend=1" matches nothing here and is reported
    // as unknown. They can only be turned on, so repeating one changes nothing.
    struct Flag {
      const char* name;
      bool* target;
    } flags[] = {{"--blend", &o.blend},
                 {"--square-pixels", &o.square_pixels},
                 {"--help", &o.help},
                 {"--version", &o.version},
                 {"--search", &o.search}};
    for (const Flag& f : flags)
      if (std::strcmp(arg, f.name) == 0) {
        *f.target = true;
        known = true;
      }
    // Must stay behind every other test in the loop: whatever gets here has matched none of them.
    // A new option needs its test above this point.
    if (!known) {
      out.error = std::string("taviren: unknown option ") + arg + " (see taviren --help)";
      return out;
    }
  }
  // The kernels are a setting of the environment, so that a whole test
  // suite or fuzz run can take the plain or SSE2 code on a machine with AVX2.
  const char* kernels = std::getenv("TAVIREN_KERNELS");
  // Read after the arguments, so a wrong option is reported before a wrong environment. When the
  // variable is unset, o.kernels keeps Kernels::best.
  if (kernels != nullptr && !kernels_named(kernels, o.kernels)) {
    out.error = "taviren: TAVIREN_KERNELS must be plain, sse2 or avx2 (or unset for the fastest)";
    return out;
  }
  // Tested after the loop so that the order does not matter: --screen=a.png before or after
  // --slideshow is refused alike.
  if (o.slideshow && (!o.pages_prefix.empty() || !o.screen_file.empty() || !o.decoded_file.empty())) {
    out.error = "taviren: --pages, --screen and --decoded write one picture's files: not with --slideshow";
    return out;
  }
  // Comes last because it compares file names, which the earlier checks do not need. An empty
  // string here is the success result.
  out.error = same_file_error(out);
  return out;
}

// One literal written with fputs, so a percent sign would need no doubling. It goes to stdout
// whatever message_stream() is. The limits and defaults are typed by hand: changing the 8 in
// run_threads or a default in HostOptions means changing this text too.
void print_host_usage() {
  std::fputs(
      "\n"
      "The viewer's options (-x or /x, the number right after the letter):\n"
      "  -mN  output mode: 0 colour, 1 monochrome, 2 half size, 8 a quick\n"
      "       one-eighth preview from the DC values (0)\n"
      "  -oN  picture column at the screen's left edge, for a wide picture (0)\n"
      "  -cN  clear the screen first: 0 never, 1 when the picture does not fill\n"
      "       it, 2 always (2)\n"
      "  -pN  palette: 0 from the .rgb file beside the picture, 1-6 a routine of\n"
      "       the built-in optimiser (5)\n"
      "  -sN  colour reduction: 0 high fidelity, 1 high signal-to-noise (0)\n"
      "  -eN  error limit: 0 no dithering, larger dithers more (800)\n"
      "  -wN  flicker limit: 0 no flickering pair, larger allows more (250)\n"
      "  -vN  cut-off rate of the palette selection; larger favours the colours\n"
      "       of small areas (2000)\n"
      "  -jN  region selection of the palette selection, 17 and above; larger\n"
      "       favours the colours of small areas (700)\n"
      "  -fN  1 writes the palette used to the .rgb file beside the picture (0)\n"
      "  -iN  detail of the report, 0-5; from 1 on a key ends the run (1)\n"
      "  -?   the usage\n"
      "\n"
      "Options of the Linux port:\n"
      "  --pages=PREFIX      write PREFIX-0.png and PREFIX-1.png, both graphics pages\n"
      "  --screen=FILE.png   write the screen as the eye sees it (mean of the pages)\n"
      "  --decoded=FILE.png  write the picture as decoded, before colour reduction\n"
      "                      (a FILE of - is standard output)\n"
      "  --charset=sjis|utf-8  charset of the messages (default: UTF-8 when the\n"
      "                      locale's name or charset says UTF-8, else Shift-JIS)\n"
      "  --lang=ja|en        language of the messages (default: from LANGUAGE,\n"
      "                      LC_ALL, LC_MESSAGES, LANG: Japanese for ja, C, POSIX\n"
      "                      or none, else English)\n"
      "  --display=window|terminal|none  where the screen is shown\n"
      "  --fit               scale the picture into the screen before colour\n"
      "                      reduction, keeping its shape on the 4:3 monitor,\n"
      "                      centred, upright as the camera's Exif orientation says\n"
      "                      (without it a larger picture shows only in part)\n"
      "  --fit=grow          the same, and a picture smaller than the screen is\n"
      "                      enlarged too\n"
      "  --orientation=ignore  with --fit, show the picture as stored, not turned\n"
      "  --search            search the palette for what the eye sees of the pair\n"
      "                      display, from the -p routine's (the one taviren-prepare\n"
      "                      --search writes); about 38.6 dB of blurred PSNR on\n"
      "                      photographs against 34.5 for the routines, flickering\n"
      "                      no more; 0.2 s for a 640x400 picture on one core, less\n"
      "                      with --threads=N (the same palette); a palette hint,\n"
      "                      -p0, -m1 and -m8 leave none to search: no change\n"
      "  --slideshow[=SECONDS]  every name is a picture to show, a folder its .jpg\n"
      "                      and .jpeg files; each a whole run. Space, n, Right,\n"
      "                      Page Down: next; p, Backspace, Left, Page Up: previous;\n"
      "                      Escape, q: quit; f: fullscreen. With SECONDS (5, 2.5)\n"
      "                      it moves on by itself. The window's title gives the\n"
      "                      place in the show (2/5). Exit code: the highest, 0\n"
      "                      when quit early. A folder is shown only this way\n"
      "  --threads=N         threads for decoding (default: the cores the process\n"
      "                      may use, at most 8); the output is that of one thread\n"
      "  --no-transcode      refuse a progressive or arithmetic-coded JPEG, as the\n"
      "                      viewer itself does, instead of converting it losslessly\n"
      "                      to baseline first, in memory (--transcode, the default)\n"
      "  --max-memory=MB     the memory a conversion may take, and its work with it\n"
      "                      (default: 256 times the file's size, 128 to 1024)\n"
      "  --blend             window: show the mean of the pages instead of the flicker\n"
      "  --square-pixels     window: square pixels instead of the monitor's 4:3 shape\n"
      "  --help, --version   this text, or the version\n"
      "\n"
      "Exit codes: 0 done (also Ctrl-C), 1 usage shown, 2 bad option or file name,\n"
      "3 bad or unreadable data or palette file, or a file that cannot be written,\n"
      "4 picture kind not supported. Every failure also says why on standard error.\n",
      stdout);
}

}  // namespace taviren::host
