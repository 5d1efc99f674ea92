// The choice between the SSE2 and AVX2 builds of the output kernels.
#include "display/kernel_choice.h"

namespace taviren::display {
namespace {

bool avx2_allowed = true;

}  // namespace

void allow_avx2_kernel(bool allowed) { avx2_allowed = allowed; }

bool use_avx2_kernel() {
#if defined(__x86_64__)
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
  return avx2 && avx2_allowed;
#else
  return false;
#endif
}

}  // namespace taviren::display
