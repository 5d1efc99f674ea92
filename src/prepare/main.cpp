// taviren-prepare: writes the KORVA palette hint into JPEG files, so that
// the viewer shows each in one pass with a palette chosen beforehand.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "prepare/batch.h"
#include "prepare/prepare_options.h"
#include "port/message_locale.h"
#include "port/signals.h"

using namespace taviren::prepare;

namespace {

// Covers both a batch that cannot start and one in which at least one file failed.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

void print_summary(const BatchCounts& c, double seconds, bool interrupted) {
  std::string line = "taviren-prepare: ";
  if (interrupted) line += "interrupted: ";
  line += std::to_string(c.written) + " prepared";
  if (c.converted > 0) line += " (" + std::to_string(c.converted) + " converted to baseline)";
  if (c.unchanged > 0) line += ", " + std::to_string(c.unchanged) + " unchanged";
  line += ", " + std::to_string(c.failed) + " failed";
  if (c.not_done > 0) line += ", " + std::to_string(c.not_done) + " not done";
  char time[32];
  std::snprintf(time, sizeof time, " (%.1f s)", seconds);
  std::printf("%s%s\n", line.c_str(), time);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "taviren-prepare: %s\n", parsed.error.c_str());
    return kExitUsage;
  }
  PrepareOptions options = parsed.options;
  // The viewer's messages in the language taviren would print them in.
  options.language = taviren::port::message_choice("", options.lang, taviren::port::environment_locale()).language;
  if (options.help) {
    print_help();
    return 0;
  }
  if (options.version) {
    std::puts("taviren-prepare 1.04");
    return 0;
  }
  // Ctrl-C, SIGTERM and SIGHUP only stop the batch: its files end without
  // writing more, and the process then ends by the same signal, as a shell
  // expects of an interrupted command. A closed pipe for the summary is a
  // failed write, not a death.
  taviren::port::install_signal_handlers({false, nullptr, nullptr});
  const auto start = std::chrono::steady_clock::now();
  std::string error;
  const std::vector<PlannedFile> plan = plan_batch(options, error);
  if (!error.empty()) {
    std::fprintf(stderr, "taviren-prepare: %s\n", error.c_str());
    return kExitFailed;
  }
  const BatchCounts counts = run_batch(plan, options, taviren::port::stop_signalled());
  const int signal_number = taviren::port::caught_signal();
  print_summary(counts, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                signal_number != 0);
  if (signal_number != 0) {
    taviren::port::raise_by_default(signal_number);
    std::_Exit(128 + signal_number);
  }
  return counts.failed > 0 ? kExitFailed : 0;
}
