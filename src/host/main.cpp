// The process entry of the Linux port: takes the "--" options out, sets up
// the console and the presenter, runs the viewer, and writes the files asked
// for at the end.
#include <cstdio>

#include "driver/console.h"
#include "driver/end_run.h"
#include "driver/run_sequence.h"
#include "host/console_charset.h"
#include "host/host_options.h"
#include "host/key_sources.h"
#include "host/presenter.h"
#include "host/run_outputs.h"

using namespace taviren;

int main(int argc, char** argv) {
  host::HostArguments args = host::split_host_arguments(argc, argv);
  if (!args.error.empty()) {
    std::printf("%s\n", args.error.c_str());
    return kExitArguments;
  }
  const host::HostOptions& options = args.options;
  host::set_console_charset(options.charset == "utf-8"  ? host::Charset::utf8
                            : options.charset == "sjis" ? host::Charset::sjis
                                                        : host::default_console_charset());
  if (options.version) {
    driver::print_banner();
    return kExitNormal;
  }
  if (options.help) {
    driver::print_banner();
    driver::print_usage();
    console::flush();
    host::print_host_usage();
    return kExitNormal;
  }

  host::begin_run_outputs(options);
  host::begin_presenting(options);
  int code = kExitNormal;
  args.viewer_args.push_back(nullptr);
  try {
    driver::viewer_main(static_cast<int>(args.viewer_args.size()) - 1, args.viewer_args.data());
  } catch (const RunEnded& ended) {
    code = ended.exit_code;
  }
  host::restore_terminal();
  console::flush();
  host::end_presenting();
  if (!host::finish_run_outputs(options) && code == kExitNormal) code = kExitData;
  std::fflush(stdout);
  host::leave_presenting(code);
  return code;
}
