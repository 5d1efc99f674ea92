// The choice between the SSE2 and AVX2 builds of the output kernels.
#include "display/kernel_choice.h"

#include "driver/run_state.h"

namespace taviren::display {

void allow_avx2_kernel(RunState& run, bool allowed) { run.kernels.output_avx2 = allowed && fast_kernels().output_avx2; }
bool use_avx2_kernel(const RunState& run) { return run.kernels.output_avx2; }

}  // namespace taviren::display
