// The process entry of the Linux port: takes the "--" options out, sets up
// the console and the presenter, runs the viewer, and writes the files asked
// for at the end.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "host/signals.h"
#include "host/transcode.h"
#include "host/console.h"
#include "host/host_observer.h"
#include "host/host_options.h"
#include "host/key_sources.h"
#include "host/presenter.h"
#include "host/run_outputs.h"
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
  const Charset charset = host::message_charset(options);
  if (options.version) {
    Run::print_banner(observer, charset);
    return 0;
  }
  if (options.help) {
    Run::print_banner(observer, charset);
    Run::print_usage(observer, charset);
    std::fflush(stdout);
    host::print_host_usage();
    return 0;
  }

  RunRequest request;
  for (size_t i = 1; i < args.viewer_args.size(); ++i) request.arguments.emplace_back(args.viewer_args[i]);
  if (options.transcode) {
    // A file that cannot be read is the viewer's to refuse, as without.
    const std::string name = host::picture_name(args);
    std::ifstream file(name, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.good() || file.eof()) {
      host::Transcoded t = host::transcode(bytes.data(), bytes.size());
      if (t.outcome == host::Transcoded::Outcome::refused) {
        std::fprintf(stderr, "taviren: --transcode cannot convert %s: %s\n", name.c_str(), t.reason.c_str());
        return t.exit_code;
      }
      if (t.outcome == host::Transcoded::Outcome::converted)
        request.input = std::make_shared<const std::vector<uint8_t>>(std::move(t.bytes));
    }
  }
  request.charset = charset;
  request.fit = options.fit == host::FitChoice::grow     ? Fit::grow
                : options.fit == host::FitChoice::shrink ? Fit::shrink
                                                         : Fit::none;
  request.apply_orientation = options.apply_orientation;
  request.escape_file_text = host::escape_file_text();
  request.screen_watched = host::window_may_open(options);
  Run run(std::move(request), observer);
  host::install_signal_handlers();
  host::begin_presenting(options, run);
  int code = run.run();
  host::restore_terminal();
  host::flush_messages();
  if (host::ending_signal() != 0) {
    // SIGTERM or SIGHUP: the run ended cleanly; no file is written, and the
    // process ends by the signal, as its sender expects.
    host::discard_run_outputs();
    host::end_by_signal();
  }
  host::end_presenting();
  if (!host::finish_run_outputs(options, run) && code == 0) code = kExitData;
  host::end_by_signal();  // one that came while the files were written
  // A reader that went away (EPIPE) only stopped listening; any other
  // failure to write the messages is the run's failure.
  const int error = host::message_write_error();
  if (error != 0 && error != EPIPE) {
    std::fprintf(stderr, "taviren: cannot write the messages: %s\n", std::strerror(error));
    if (code == 0) code = kExitData;
  }
  host::leave_presenting(code);
  return code;
}
