// The process entry of the Linux port: takes the "--" options out, sets up
// the console and the presenter, runs the viewer, and writes the files asked
// for at the end.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "host/console.h"
#include "host/host_observer.h"
#include "host/host_options.h"
#include "host/key_sources.h"
#include "host/presenter.h"
#include "host/picture_run.h"
#include "host/run_outputs.h"
#include "host/slideshow.h"
#include "host/window_presenter.h"
#include "port/signals.h"
#include "taviren/viewer.h"

using namespace taviren;

namespace {

constexpr int kExitArguments = 2;
constexpr int kExitData = 3;

}  // namespace

int main(int argc, char** argv) {
  host::HostArguments args = host::split_host_arguments(argc, argv);
  if (!args.error.empty()) {
    // The port's own words: standard output stays the viewer's.
    std::fprintf(stderr, "%s\n", args.error.c_str());
    return kExitArguments;
  }
  const host::HostOptions& options = args.options;
  host::choose_message_stream(options);
  host::HostObserver observer(options);
  const port::MessageChoice messages = host::message_choice(options);
  if (options.version) {
    Run::print_banner(observer, messages.charset, messages.language);
    return 0;
  }
  if (options.help) {
    Run::print_banner(observer, messages.charset, messages.language);
    Run::print_usage(observer, messages.charset, messages.language);
    std::fflush(stdout);
    host::print_host_usage();
    return 0;
  }

  // A stop (Ctrl-Z) gives the shell its terminal back as it was before the
  // key wait, and the wait takes it raw again once continued.
  port::install_signal_handlers({true, host::leave_raw_mode_for_stop, host::reenter_raw_mode_after_stop});
  std::vector<std::string> viewer_options;
  std::vector<std::string> names;
  for (size_t i = 1; i < args.viewer_args.size(); ++i) {
    const std::string arg = args.viewer_args[i];
    (is_viewer_option(arg) ? viewer_options : names).push_back(arg);
  }
  if (options.slideshow) {
    const std::vector<std::string> files = host::show_files(names);
    if (files.empty()) {
      std::fputs("taviren: --slideshow has no picture to show (no file, or no .jpg or .jpeg in the folders)\n", stderr);
      return kExitArguments;
    }
    host::PictureRun shown;  // on the screen until the process ends
    int code = host::run_show(options, observer, viewer_options, files, true, shown);
    host::flush_messages();
    port::end_by_signal();
    const int error = host::message_write_error();
    if (error != 0 && error != EPIPE) {
      std::fprintf(stderr, "taviren: cannot write the messages: %s\n", std::strerror(error));
      code = std::max(code, kExitData);
    }
    host::leave_presenting(code);
    return code;
  }

  std::vector<std::string> arguments;
  for (size_t i = 1; i < args.viewer_args.size(); ++i) arguments.emplace_back(args.viewer_args[i]);
  observer.start_run();
  host::PictureRun shown = host::run_picture(options, observer, arguments, true);
  if (shown.run == nullptr) {  // its conversion refused or stopped
    port::end_by_signal();
    return shown.exit_code;
  }
  int code = shown.exit_code;
  Run& run = *shown.run;
  if (port::ending_signal() != 0) {
    // SIGTERM or SIGHUP: the run ended cleanly; no file is written, and the
    // process ends by the signal, as its sender expects.
    host::discard_run_outputs();
    port::end_by_signal();
  }
  host::end_presenting();
  if (!host::finish_run_outputs(options, run) && code == 0) code = kExitData;
  port::end_by_signal();  // one that came while the files were written
  // A reader that went away (EPIPE) only stopped listening; any other
  // failure to write the messages is the run's failure.
  const int error = host::message_write_error();
  if (error != 0 && error != EPIPE) {
    std::fprintf(stderr, "taviren: cannot write the messages: %s\n", std::strerror(error));
    if (code == 0) code = kExitData;
  }
  // A file dropped on the window during the key wait is shown next.
  const std::string dropped = host::take_dropped_file();
  if (!dropped.empty() && !observer.broke())
    code = std::max(code, host::run_show(options, observer, viewer_options, {dropped}, false, shown));
  host::leave_presenting(code);
  return code;
}
