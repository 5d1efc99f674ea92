// The fast colour reduction's kernel (color_group_kernel.h) compiled for
// processors with AVX2 and BMI2; only the AVX2 kernel table holds it.
#if defined(__x86_64__)

#include <array>
#include <cstdint>
#include <utility>

#include <immintrin.h>

#include "common/avx2_target.h"
#include "display/fast_color_lines.h"

TAVIREN_AVX2_BEGIN

#include "display/color_group_kernel.h"

namespace taviren::display {

void reduce_color_line_group_avx2(const ColorLineGroup& group, const CellTable& table) {
  reduce_any_group<true>(group, table);
}

}  // namespace taviren::display

TAVIREN_AVX2_END

#endif
