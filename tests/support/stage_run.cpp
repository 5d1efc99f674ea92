// A run state of a test's own, and what the stages a test builds read.
#include "support/stage_run.h"

#include <cstdio>
#include <memory>
#include <string>

#include "driver/settings.h"
#include "host/run_outputs.h"
#include "support/stage_inputs.h"

namespace taviren::test {
namespace {

class StdoutObserver final : public Observer {
 public:
  // Written by length, as a string_view need not end in a zero byte.
  void message(std::string_view bytes) override { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
  bool write_file(const std::string& name, std::string_view bytes) override { return host::write_run_file(name, bytes); }
};

}  // namespace

// One observer serves all stages; being static, it outlives each console that points to it.
Observer& stdout_observer() {
  static StdoutObserver observer;
  return observer;
}

// Default options are applied to zeroed settings; chroma_weight is set afterwards so that 1 is
// what remains.
Settings viewer_defaults() {
  Settings s{};
  driver::apply_options(s, Options{});
  s.chroma_weight = 1;
  return s;
}

// The state is created first, since run is a reference into it.
OwnRun::OwnRun() : state_(std::make_unique<RunState>()), run(*state_) {
  run.console.observer = &stdout_observer();
  run.entropy.input.handle = -1;
}

}  // namespace taviren::test

namespace taviren::test {

const char* level_name(KernelLevel level) {
  switch (level) {
    case KernelLevel::plain:
      return "plain";
    case KernelLevel::sse2:
      return "SSE2";
    case KernelLevel::avx2:
      return "AVX2";
  }
  return "?";
}

// On a processor with the plain level alone the list is empty, and a loop over it runs no
// comparison.
std::vector<KernelLevel> fast_levels_here() {
  std::vector<KernelLevel> levels = kernel_levels_here();
  levels.erase(levels.begin());  // plain comes first
  return levels;
}

}  // namespace taviren::test
