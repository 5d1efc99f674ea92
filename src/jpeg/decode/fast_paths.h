// The switch between the fast paths (vector inverse DCT and colour
// conversion, the wide bit reservoir, the vector output kernels) and the
// plain scalar code that they must match bit for bit. A run chooses once,
// when it starts, which of them it runs on this processor; the tests run the
// same pictures on both choices and compare every output.
#pragma once

namespace taviren {

struct RunState;

// What a run runs: the fast paths or the plain code, and where the fast
// paths run, whether they may use AVX2 (the decoder's two blocks per
// register; the output kernels also need BMI2).
struct KernelChoice {
  bool fast_paths;
  bool avx2;
  bool output_avx2;
};

// The fastest choice this processor allows (asked of the processor once per
// call), and the plain one.
KernelChoice fast_kernels();
inline constexpr KernelChoice plain_kernels() { return {false, false, false}; }

}  // namespace taviren

namespace taviren::decode {

bool fast_paths_enabled(const RunState& run);
void set_fast_paths(RunState& run, bool enabled);
bool avx2_enabled(const RunState& run);
// false keeps the decoder's fast paths to SSE2; true allows AVX2 where the
// processor has it.
void set_avx2(RunState& run, bool allowed);

}  // namespace taviren::decode
