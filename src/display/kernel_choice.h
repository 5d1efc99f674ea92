// Which build of the fast output kernels a run runs: the AVX2 one where the
// processor has AVX2 and BMI2 and the tests did not forbid it, else the
// SSE2 one. Internal to the strip output.
#pragma once

namespace taviren {
struct RunState;
}

namespace taviren::display {

// false keeps the colour and grey kernels to their SSE2 builds (for the
// tests, which check both builds against the plain path).
void allow_avx2_kernel(RunState& run, bool allowed);
// True when the AVX2 builds are to run.
bool use_avx2_kernel(const RunState& run);

}  // namespace taviren::display
