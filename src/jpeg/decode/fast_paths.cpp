// The choice of the fast paths, once per run.
#include "jpeg/decode/fast_paths.h"

#include "driver/run_state.h"

namespace taviren {

// Asks the processor for AVX2 and BMI2 to fill a KernelChoice, and reads or sets single flags in a
// run's kernels.
KernelChoice fast_kernels() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  const bool avx2 = __builtin_cpu_supports("avx2");
  // output_avx2 is never true without avx2: BMI2 alone leaves both false.
  return {true, avx2, avx2 && __builtin_cpu_supports("bmi2")};
#else
  return {true, false, false};
#endif
}

}  // namespace taviren

namespace taviren::decode {

bool fast_paths_enabled(const RunState& run) { return run.kernels.fast_paths; }
void set_fast_paths(RunState& run, bool enabled) { run.kernels.fast_paths = enabled; }
bool avx2_enabled(const RunState& run) { return run.kernels.avx2; }
// Asks the processor again, so true on one without AVX2 stores false; fast_paths is not touched.
void set_avx2(RunState& run, bool allowed) { run.kernels.avx2 = allowed && fast_kernels().avx2; }

}  // namespace taviren::decode
