// The prescan's colour histogram and the optimiser's candidate list, both
// indexed or keyed by the 12-bit color_code R4 * 256 + G4 * 16 + B4 (red in
// bits 8 to 11, blue in bits 0 to 3).
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

// 4096 wrapping 16-bit counters indexed by color_code. The optimiser reads a
// cell as signed, so a count that passed 32767 looks negative and belongs to
// no colour class.
using ColorHistogram = std::array<uint16_t, 4096>;

struct Candidate {
  uint16_t color_code;
  int16_t key;  // the count, or a weight, by which the list is ordered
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
