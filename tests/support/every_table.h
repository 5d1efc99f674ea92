// Runs a test's body once on each kernel table this processor runs, with the
// test's run (or stage) on that table meanwhile and the table named in the
// trace, so that a hand-made case checks the plain code and the vector code
// alike.
#pragma once

#include <gtest/gtest.h>

#include "driver/kernel_tables.h"
#include "support/kernel_levels.h"

namespace taviren::test {

template <class Stage, class Body>
void on_every_table(Stage& stage, Body body) {
  for (const KernelLevel level : kernel_levels_here()) {
    SCOPED_TRACE(testing::Message() << level_name(level) << " kernels");
    const KernelsFor kernels(stage, level);
    body(level);
  }
}

}  // namespace taviren::test
