// A run state for the unit tests of single stages, which call the stages of
// one run directly: each test program has one, whose messages go to standard
// output (where a test may capture them) and whose console has no keys.
// Whole runs go through taviren::Run (in_process_run.h) instead.
#pragma once

#include "driver/run_state.h"

namespace taviren::test {

RunState& stage_run();

// Runs `run` on the kernel table of a level until the end of the scope, and
// gives the run its table back however the scope is left.
class KernelsFor {
 public:
  KernelsFor(RunState& run, KernelLevel level) : run_(run), saved_(run.kernels) { run.kernels = kernel_table(level); }
  ~KernelsFor() { run_.kernels = saved_; }
  KernelsFor(const KernelsFor&) = delete;
  KernelsFor& operator=(const KernelsFor&) = delete;

 private:
  RunState& run_;
  KernelTable saved_;
};

// "plain", "SSE2" or "AVX2", for the traces of tests that run every table.
const char* level_name(KernelLevel level);

// The levels above plain that this processor runs: the tables a test
// compares with the plain one.
std::vector<KernelLevel> fast_levels_here();

}  // namespace taviren::test

// The run whose stages a test file calls.
namespace {
[[maybe_unused]] taviren::RunState& run = taviren::test::stage_run();
}
