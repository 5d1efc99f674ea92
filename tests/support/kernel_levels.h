// The kernel tables in tests: a stage run on a level's table for a scope,
// and the levels' names for the traces.
#pragma once

#include <vector>

#include "driver/kernel_tables.h"

namespace taviren::test {

// Runs `run` (a RunState, or a stage of a test's own with a kernel table) on
// the table of a level until the end of the scope, and gives it its table
// back however the scope is left.
template <class Stage>
class KernelsFor {
 public:
  KernelsFor(Stage& run, KernelLevel level) : run_(run), saved_(run.kernels) { run.kernels = kernel_table(level); }
  ~KernelsFor() { run_.kernels = saved_; }
  KernelsFor(const KernelsFor&) = delete;
  KernelsFor& operator=(const KernelsFor&) = delete;

 private:
  Stage& run_;
  KernelTable saved_;
};

// "plain", "SSE2" or "AVX2", for the traces of tests that run every table.
const char* level_name(KernelLevel level);

// The levels above plain that this processor runs: the tables a test
// compares with the plain one.
std::vector<KernelLevel> fast_levels_here();

}  // namespace taviren::test
