// The kernel tables a run may run: the plain one, and the fast ones where
// this build and processor have them.
#pragma once

#include <vector>

#include "common/kernel_table.h"

namespace taviren {

// The highest level this build and processor can run (asks the processor).
KernelLevel best_kernel_level();
// Every level this build and processor can run, from plain up.
std::vector<KernelLevel> kernel_levels_here();
// The table of a level; a level above best_kernel_level() gives the best.
KernelTable kernel_table(KernelLevel level);
// The table a run starts with: the best one (one question to the processor).
KernelTable best_kernel_table();

}  // namespace taviren
