// The process entry of the Linux port: takes the "--" options out, sets up
// the console and the presenter, runs the viewer, and writes the files asked
// for at the end.
#include <cstdio>

#include "host/break_flag.h"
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
    std::printf("%s\n", args.error.c_str());
    return kExitArguments;
  }
  const host::HostOptions& options = args.options;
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
  request.charset = charset;
  request.screen_watched = host::window_may_open(options);
  Run run(std::move(request), observer);
  host::install_break_flag();
  host::begin_presenting(options, run);
  int code = run.run();
  host::restore_terminal();
  std::fflush(stdout);
  host::end_presenting();
  if (!host::finish_run_outputs(options, run) && code == 0) code = kExitData;
  std::fflush(stdout);
  host::leave_presenting(code);
  return code;
}
