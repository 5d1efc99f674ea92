// The run: options, file name, one or two passes, palette file, key wait.
#include "driver/run_sequence.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "display/display_model.h"
#include "driver/console.h"
#include "driver/end_run.h"
#include "driver/messages.h"
#include "driver/program_state.h"
#include "driver/rgb_palette.h"
#include "jpeg/byte_reader.h"

namespace taviren::driver {
namespace {

// The notice that follows the version words.
constexpr char kNotice[] = " - Linux port";

void open_jpeg_file() {
  g.input.handle = open(g.file_name.data(), O_RDONLY | O_CLOEXEC);
  if (g.input.handle < 0) fail(DisplayStep::none, kExitArguments, msg::cannot_open_jpeg);
}

void close_jpeg_file() {
  if (g.input.handle >= 0) close(g.input.handle);
  g.input.handle = -1;
}

// Closes the JPEG file however the run ends, so that a run inside another
// program (a test, the fuzzer) leaves no file open behind it.
struct CloseAtEnd {
  ~CloseAtEnd() { close_jpeg_file(); }
};

}  // namespace

void print_banner() {
  console::put(msg::banner_version);
  console::put(kNotice);
  console::put(msg::line_end);
}

void print_usage() {
  for (const char* line : {msg::usage_1, msg::usage_2, msg::usage_3, msg::usage_4, msg::usage_5, msg::usage_6,
                           msg::usage_7, msg::usage_8, msg::usage_9, msg::usage_10, msg::usage_11, msg::usage_12})
    console::put(line);
}

int find_extension_dot(const char* name) {
  // A drive letter or a directory ends at ':' or '\' on MS-DOS; on Linux '/'
  // ends a directory as '\' did there, so a dot before it does not count
  // either (otherwise "pics.d/photo" would get its palette as "pics.rgb").
  int dot = -1;
  for (int i = 0; name[i] != '\0'; ++i) {
    if (name[i] == '.') dot = i;
    if (name[i] == ':' || name[i] == '\\' || name[i] == '/') dot = -1;
  }
  return dot;
}

void complete_file_name() {
  char* name = g.scratch.data();
  if (find_extension_dot(name) < 0) std::strcat(name, ".jpg");
  std::strcpy(g.file_name.data(), name);
}

void wait_at_end() {
  while (console::key_waiting()) console::read_key();
  console::bell();
  console::read_key();
  display::honour_break();
  display::graphics_off();
  display::text_on();
}

void prepare_second_pass() {
  DecoderState& d = g.decoder;
  d.palette_known = -1;
  d.pass = 2;
  for (int j = 0; j < d.component_count && j < 4; ++j) d.components[static_cast<size_t>(j)].dc_predictor = 0;
  d.bit_buffer = 0;
  d.bits_left = 0;
  g.input.bytes_left = 0;
}

void viewer_main(int argc, char** argv) {
  init_settings();
  print_banner();
  const ParsedArguments parsed = parse_arguments(argc, argv);
  switch (parsed.result) {
    case ArgumentsResult::usage:
      print_usage();
      end_run(kExitUsage);
    case ArgumentsResult::invalid:
      fail(DisplayStep::none, kExitArguments, msg::bad_parameter, parsed.offending);
    case ArgumentsResult::no_file_name:
      fail(DisplayStep::none, kExitArguments, msg::no_file_name);
    case ArgumentsResult::ok:
      break;
  }
  complete_file_name();

  const CloseAtEnd closer;
  open_jpeg_file();
  if (g.settings.palette_source == 0) read_rgb_palette();
  console::print(msg::file_name_line, g.file_name.data());
  display::install_break_handler();

  jpeg::decode_pass();
  close_jpeg_file();

  const int16_t mode = g.settings.output_mode;
  if (mode != 1 && mode != 8 && g.decoder.palette_known == 0) {
    open_jpeg_file();
    prepare_second_pass();
    jpeg::decode_pass();
    close_jpeg_file();
  }

  if (g.settings.output_file == 1) write_rgb_palette();
  if (g.settings.detail_level >= 1) wait_at_end();
  display::restore_display();
  end_run(kExitNormal);
}

}  // namespace taviren::driver
