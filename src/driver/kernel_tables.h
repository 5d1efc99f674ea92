// The kernel tables a run may run: the plain one, and the fast ones where
// this build and processor have them. A kernel is an inner loop that exists
// as plain scalar code and as vector code that must give the same bits; each
// stage has a table of its own kernels, and a run fills all three once, for
// one level, when it starts.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display_kernels.h"
#include "jpeg/decode/decode_kernels.h"
#include "scan/convert_kernels.h"
#include "taviren/viewer.h"

namespace taviren {

// What the kernels of a table may use: nothing but scalar code, SSE2 (every
// x86-64), or AVX2 with BMI2.
enum class KernelLevel : uint8_t { plain, sse2, avx2 };

// The kernels of a run, one table a stage: filled once when the run starts,
// from one question to the processor; each stage calls through its own. The
// tests run the plain table and the fast ones side by side.
struct KernelTable {
  KernelLevel level;
  decode::DecodeKernels decode;
  scan::ConvertKernels convert;
  display::DisplayKernels display;
};

// The highest level this build and processor can run (asks the processor).
KernelLevel best_kernel_level();
// Every level this build and processor can run, from plain up.
std::vector<KernelLevel> kernel_levels_here();
// The table of a level; a level above best_kernel_level() gives the best.
KernelTable kernel_table(KernelLevel level);
// The table a run starts with: the best one (one question to the processor).
KernelTable best_kernel_table();
// The table a caller asks for (RunRequest::kernels, TAVIREN_KERNELS).
KernelTable kernel_table(Kernels kernels);

}  // namespace taviren
