// The fast path's grey reduction: up to sixteen consecutive output lines at
// once, one line in each 16-bit lane of a vector register. It leaves the
// same pair codes and the same error lines (their grey values; the other
// two values of every entry stay as they were) as the plain rule
// (grey_output.cpp) does line after line; the codes are then drawn by
// code_line_writer.h. Internal to the grey strip output.
#pragma once

#include <array>
#include <cstdint>

#include "display/color_tables.h"

namespace taviren::display {

inline constexpr int kMaxGreyGroupLines = 16;

// Consecutive output lines of one picture, the first of them reading the
// error line `cur` and filling `next`; the lines after it swap the two.
struct GreyLineGroup {
  int32_t lines;  // 1..kMaxGreyGroupLines
  int32_t cols;   // 1..640
  std::array<const uint8_t*, kMaxGreyGroupLines> samples;  // cols grey levels a line
  std::array<uint8_t*, kMaxGreyGroupLines> codes;          // cols codes a line
  ErrorEntry* cur;
  ErrorEntry* next;
  bool error_from_sample;  // -s other than 0
};

// The 2x2 means of one half-size line: out[x] is
// (upper[2x] + upper[2x + 1] + lower[2x] + lower[2x + 1]) >> 2.
void grey_means(const uint8_t* upper, const uint8_t* lower, int32_t cols, uint8_t* out);

// The kernels of the SSE2 and AVX2 tables.
void reduce_grey_line_group_sse2(const GreyLineGroup& group);
void reduce_grey_line_group_avx2(const GreyLineGroup& group);

}  // namespace taviren::display
