// A run state of a test's own, for the tests that call the stages of a run
// directly: its messages go to standard output (where a test may capture
// them) and its console has no keys. Each test makes its own, so nothing of
// one test reaches the next:
//
//   test::OwnRun own;
//   RunState& run = own.run;
//
// Whole runs go through taviren::Run (in_process_run.h) instead, and the
// display's and the optimiser's tests build only their stage
// (display_stage.h, palette_stage.h).
#pragma once

#include <memory>

#include "driver/run_state.h"
#include "support/kernel_levels.h"

namespace taviren::test {

class OwnRun {
 public:
  OwnRun();
  OwnRun(const OwnRun&) = delete;
  OwnRun& operator=(const OwnRun&) = delete;

 private:
  std::unique_ptr<RunState> state_;

 public:
  RunState& run;
};


}  // namespace taviren::test
