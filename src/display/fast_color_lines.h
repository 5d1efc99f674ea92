// The fast path's colour reduction: up to sixteen consecutive output lines
// at once, each pixel's three components in the 16-bit lanes of one vector
// register. It leaves the same pair codes and the same error lines as the
// plain rule (color_output.cpp) does line after line; the codes are then
// drawn by code_line_writer.h. Internal to the colour strip output.
#pragma once

#include <array>
#include <cstdint>

#include "display/color_tables.h"

namespace taviren::display {
struct PairDisplay;
}

namespace taviren::display {

// One pixel: red, green, blue and a fourth lane that stays 0, 16 bits each.
using Slot = std::array<int16_t, 4>;
using SlotLine = std::array<Slot, kErrorLineLength>;

inline constexpr int kMaxGroupLines = 16;

// How many of `left` lines (1 or more) the next group takes: 16, 8 or 4
// where that many are left, else all. Each group size is a kernel of its
// own, whose chains of errors, one a line, run side by side: the more
// lines, the more of them the processor keeps in flight.
inline int32_t group_lines(int32_t left) { return left >= 16 ? 16 : left >= 8 ? 8 : left >= 4 ? 4 : left; }

// Consecutive output lines of one picture, the first of them reading the
// error line `cur` and filling `next`; the lines after it swap the two.
struct ColorLineGroup {
  int32_t lines;  // 1..kMaxGroupLines
  int32_t cols;   // 1..640
  std::array<const Slot*, kMaxGroupLines> samples;  // cols slots a line
  std::array<uint8_t*, kMaxGroupLines> codes;        // cols codes a line
  ErrorEntry* cur;
  ErrorEntry* next;
  int16_t error_limit;     // 0 or more
  bool error_from_sample;  // -s other than 0
};

// The per-picture table of the fast path, in the order of the places
// r4 + 16 * g4 + 256 * b4: the pair code, and 3 times the colour the pair
// shows (red, green, blue, 0).
struct CellTable {
  alignas(16) std::array<Slot, 4096> shown3;
  std::array<uint8_t, 4096> code;
};

// Samples of one line, red[x], green[x], blue[x] for x < cols, into slots.
void samples_to_slots(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t cols, Slot* out);

// The 2x2 means of one half-size line into slots: slot x of component c is
// (upper[c][2x] + upper[c][2x + 1] + lower[c][2x] + lower[c][2x + 1]) >> 2.
void means_to_slots(const std::array<const uint8_t*, 3>& upper, const std::array<const uint8_t*, 3>& lower,
                    int32_t cols, Slot* out);

// The cell table of a pair look-up and its mixed colours.
void make_cell_table(const ColorPairLookup& pairs, const MixedColorTable& mixed, CellTable& table);

// Brings the fast path's own table up to date with pair_lookup and
// mixed_colors of the run, and gives it; once a strip, before its groups.
const CellTable& refresh_cell_table(PairDisplay& run);

// The kernels of the SSE2 and AVX2 tables: the group's lines reduced with
// the picture's cell table.
void reduce_color_line_group_sse2(const ColorLineGroup& group, const CellTable& table);
void reduce_color_line_group_avx2(const ColorLineGroup& group, const CellTable& table);

}  // namespace taviren::display
