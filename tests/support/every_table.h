// Runs a test's body once on each kernel table this processor runs, with the
// stage run on that table meanwhile and the table named in the trace, so that
// a hand-made case checks the plain code and the vector code alike.
#pragma once

#include <gtest/gtest.h>

#include "driver/kernel_tables.h"
#include "driver/run_state.h"
#include "support/kernel_levels.h"

namespace taviren::test {

RunState& stage_run();

template <class Body>
void on_every_table(Body body) {
  for (const KernelLevel level : kernel_levels_here()) {
    SCOPED_TRACE(testing::Message() << level_name(level) << " kernels");
    const KernelsFor kernels(stage_run(), level);
    body(level);
  }
}

// The same on a stage of the test's own.
template <class Stage, class Body>
void on_every_table(Stage& stage, Body body) {
  for (const KernelLevel level : kernel_levels_here()) {
    SCOPED_TRACE(testing::Message() << level_name(level) << " kernels");
    const KernelsFor kernels(stage, level);
    body(level);
  }
}

}  // namespace taviren::test
