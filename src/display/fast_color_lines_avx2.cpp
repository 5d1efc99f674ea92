// The fast colour reduction's kernel (color_group_kernel.h) compiled for
// processors with AVX2 and BMI2; fast_color_lines.cpp calls it only when
// the processor says it has both.
#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,bmi2")
#endif

#include "display/color_group_kernel.h"

namespace taviren::display {

void reduce_color_line_group_avx2(const ColorLineGroup& group, const CellTable& table) {
  reduce_any_group<true>(group, table);
}

}  // namespace taviren::display

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#endif
