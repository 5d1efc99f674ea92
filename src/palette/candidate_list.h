// The optimiser's candidate list, keyed by the 12-bit color_code of the
// histogram (common/color_histogram.h).
#pragma once

#include <array>
#include <cstdint>

#include "common/color_histogram.h"

namespace taviren {

struct Candidate {
  uint16_t color_code;
  int32_t key;  // the count, or a weight, by which the list is ordered
};

inline constexpr int kMaxCandidates = 1023;

// What classify_colors hands to select_spaced_colors: the count-keyed part
// of the list followed by the weight-keyed part, each sorted largest key
// first, and how many high-frequency colours it already put into Palette
// entries 0 .. fixed_count - 1 (as 4-bit components).
struct CandidateList {
  int16_t count;        // 0 .. kMaxCandidates
  int16_t fixed_count;  // 0 .. 16
  std::array<Candidate, kMaxCandidates + 1> entries;
};

// The colour of a code, as 4-bit components.
constexpr int16_t code_red(uint16_t code) { return static_cast<int16_t>((code >> 8) & 15); }
constexpr int16_t code_green(uint16_t code) { return static_cast<int16_t>((code >> 4) & 15); }
constexpr int16_t code_blue(uint16_t code) { return static_cast<int16_t>(code & 15); }

}  // namespace taviren
