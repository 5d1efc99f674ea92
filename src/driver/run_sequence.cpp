// The run: options, file name, one or two passes, palette file, key wait.
#include "driver/run_sequence.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "common/sjis_text.h"
#include "display/display_model.h"
#include "driver/decode_pass.h"
#include "driver/failure_lines.h"
#include "driver/rgb_palette.h"
#include "driver/search_pass.h"
#include "driver/run_state.h"
#include "driver/settings.h"

namespace taviren::driver {
namespace {

// The notice that follows the version words.
constexpr char kNotice[] = " - Linux port";

}  // namespace

void close_jpeg_file(RunState& run) {
  if (run.entropy.input.handle >= 0) close(run.entropy.input.handle);
  run.entropy.input.handle = -1;
  run.entropy.input.memory = nullptr;
}

namespace {

// Closes the JPEG file however the run ends, so that a run inside another
// program (a test, the fuzzer) leaves no file open behind it.
struct CloseAtEnd {
  RunState& run;
  ~CloseAtEnd() { close_jpeg_file(run); }
};

}  // namespace

Status open_jpeg_file(RunState& run) {
  if (run.input_bytes != nullptr) {
    run.entropy.input.memory = run.input_bytes->data();
    run.entropy.input.memory_size = static_cast<int64_t>(run.input_bytes->size());
    run.entropy.input.memory_at = 0;
    return {};
  }
  run.entropy.input.handle = open(run.file_name.data(), O_RDONLY | O_CLOEXEC);
  if (run.entropy.input.handle < 0) return failure(kExitArguments, DisplayStep::none, msg::cannot_open_jpeg);
  struct stat st {};
  const bool known = fstat(run.entropy.input.handle, &st) == 0;
  if (known && S_ISDIR(st.st_mode)) {
    // MS-DOS opens no directory as a file: a folder is a file that cannot
    // be opened, not one whose reading fails.
    close_jpeg_file(run);
    errno = EISDIR;
    return failure(kExitArguments, DisplayStep::none, msg::cannot_open_jpeg);
  }
  run.entropy.input.may_wait = known && !S_ISREG(st.st_mode);
  // A regular file is read at positions the buffer keeps, so that asking
  // where the reader stands costs no system call.
  run.entropy.input.read_at = known && S_ISREG(st.st_mode) ? 0 : -1;
  return {};
}

void print_banner(Console& console) {
  console::put(console, msg::banner_version);
  console::put(console, kNotice);
  console::put(console, msg::line_end);
}

void print_usage(Console& console) {
  for (const char* line : {msg::usage_1, msg::usage_2, msg::usage_3, msg::usage_4, msg::usage_5, msg::usage_6,
                           msg::usage_7, msg::usage_8, msg::usage_9, msg::usage_10, msg::usage_11, msg::usage_12})
    console::put(console, line);
}

void complete_file_name(RunState& run, const std::string& given) {
  char* name = run.scratch.data();
  std::memcpy(name, given.c_str(), given.size() + 1);
  if (extension_dot(name) < 0) std::strcat(name, ".jpg");
  std::strcpy(run.file_name.data(), name);
}

Status wait_at_end(RunState& run) {
  while (console::key_waiting(run.console)) console::read_key(run.console);
  console::bell(run.console);
  console::read_key(run.console);
  TAVIREN_TRY(honour_break(run.console));
  display::graphics_off(run.pair_display);
  display::text_on(run.pair_display);
  return {};
}

void prepare_second_pass(RunState& run) {
  DecoderState& d = run.entropy.decoder;
  d.palette_known = -1;
  d.pass = 2;
  for (int j = 0; j < d.component_count && j < 4; ++j) d.components[static_cast<size_t>(j)].dc_predictor = 0;
  d.bit_buffer = 0;
  d.bits_left = 0;
  run.entropy.input.bytes_left = 0;
}

namespace {

// The run from its options to its end; `code` is its exit code when it
// ends without a failure (0, or 1 after the usage text).
Status run_viewer(RunState& run, int& code) {
  code = kExitNormal;
  print_banner(run.console);
  const ParsedArguments parsed = read_run_options(run);
  switch (parsed.result) {
    case ArgumentsResult::usage:
      print_usage(run.console);
      run.console.observer->explain(run.arguments.empty() ? "no file name given: taviren [options] FILE.jpg (taviren --help lists the options)"
                                             : "the usage was shown (-?); taviren --help lists every option");
      code = kExitUsage;
      return {};
    case ArgumentsResult::invalid:
      return failure_with_text(kExitArguments, DisplayStep::none, msg::bad_parameter, parsed.offending);
    case ArgumentsResult::no_file_name:
      return failure(kExitArguments, DisplayStep::none, msg::no_file_name);
    case ArgumentsResult::ok:
      break;
  }
  apply_options(run.settings, parsed.options);
  run.given_settings = run.settings;
  complete_file_name(run, parsed.file_name);

  if (Status opened = open_jpeg_file(run); !opened.ok()) {
    // A folder, as named (the name with ".jpg" added being none) or as
    // opened: the port shows the pictures in one with --slideshow, and the
    // line says so.
    const int error = opened.failure().os_error;
    std::string folder = error == ENOENT ? folder_explanation(parsed.file_name) : "";
    if (error == EISDIR) folder = folder_explanation(run.file_name.data());
    if (!folder.empty()) run.explanation = folder;
    return opened;
  }
  if (run.settings.palette_source == 0) TAVIREN_TRY(read_rgb_palette(run));
  // The name as the system gave it; Shift-JIS messages get it in Shift-JIS
  // where it can be, so that the line reads as one text.
  const std::string shown_name =
      run.console.charset == Charset::sjis ? name_in_sjis(run.file_name.data()) : std::string(run.file_name.data());
  console::print(run.console, msg::file_name_line, shown_name.c_str());
  display::install_break_handler(run.pair_display);

  run.passes = 1;
  TAVIREN_TRY(decode_pass(run));
  close_jpeg_file(run);

  // A prescan chose the palette: the picture is read again to show it.
  const bool prescanned = needs_prescan(run);
  if (run.search) {
    if (!prescanned) {
      tell_nothing_searched(run);
    } else {
      TAVIREN_TRY(search_pass(run));
      if (run.search_only) return {};
    }
  }
  if (prescanned) {
    TAVIREN_TRY(open_jpeg_file(run));
    prepare_second_pass(run);
    ++run.passes;  // 2, or 3 after the reading for a search
    TAVIREN_TRY(decode_pass(run));
    close_jpeg_file(run);
  }

  if (run.settings.output_file == 1) TAVIREN_TRY(write_rgb_palette(run));
  if (run.settings.detail_level >= 1) TAVIREN_TRY(wait_at_end(run));
  display::restore_display(run.pair_display);
  return {};
}

}  // namespace

void print_failure(Console& console, const Failure& f) {
  if (f.message == nullptr) return;
  if (f.text) console::print(console, f.message, f.text->c_str());
  else if (f.number_count == 2) console::print(console, f.message, f.numbers[0], f.numbers[1]);
  else if (f.number_count == 1) console::print(console, f.message, f.numbers[0]);
  else console::put(console, f.message);
}

int end_with_failure(RunState& run, const Failure& f) {
  print_failure(run.console, f);
  const std::string line = explain_failure(run, f);
  if (!line.empty()) run.console.observer->explain(line);
  if (f.step == DisplayStep::text_on) display::text_on(run.pair_display);
  if (f.step == DisplayStep::restore_display) display::restore_display(run.pair_display);
  return f.exit_code;
}

int viewer_main(RunState& run) {
  init_settings(run);
  // The file stays open until a failure was told: its English line may
  // read the file's first bytes and where the reader stood.
  const CloseAtEnd closer{run};
  int code = kExitNormal;
  Status s = run_viewer(run, code);
  return s.ok() ? code : end_with_failure(run, s.failure());
}

}  // namespace taviren::driver
