// Runs a test's body once on each kernel table this processor runs, with the
// stage run on that table meanwhile and the table named in the trace, so that
// a hand-made case checks the plain code and the vector code alike.
#pragma once

#include <gtest/gtest.h>

#include "driver/kernel_tables.h"
#include "support/stage_run.h"

namespace taviren::test {

template <class Body>
void on_every_table(Body body) {
  for (const KernelLevel level : kernel_levels_here()) {
    SCOPED_TRACE(testing::Message() << level_name(level) << " kernels");
    const KernelsFor kernels(stage_run(), level);
    body(level);
  }
}

}  // namespace taviren::test
