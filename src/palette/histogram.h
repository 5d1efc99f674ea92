// The prescan's colour histogram and the optimiser's candidate list.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

// 4096 wrapping 16-bit counters indexed by color_code R4*256 + G4*16 + B4.
using ColorHistogram = std::array<uint16_t, 4096>;

struct Candidate {
  uint16_t color_code;
  int16_t key;
};

inline constexpr int kMaxCandidates = 1023;

struct CandidateList {
  int16_t count;
  std::array<Candidate, 1024> entries;
};

}  // namespace taviren
