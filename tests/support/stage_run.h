// A run state for the unit tests of single stages, which call the stages of
// one run directly: each test program has one, whose messages go to standard
// output (where a test may capture them) and whose console has no keys.
// Whole runs go through taviren::Run (in_process_run.h) instead.
#pragma once

#include "driver/run_state.h"
#include "support/kernel_levels.h"

namespace taviren::test {

RunState& stage_run();


}  // namespace taviren::test

// The run whose stages a test file calls.
namespace {
[[maybe_unused]] taviren::RunState& run = taviren::test::stage_run();
}
