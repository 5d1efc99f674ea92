// The per-picture pseudo-colour tables and the dithering error lines.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

struct Rgb8 {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// 16 entries, entry 0 first. 8-bit components, except inside the palette
// optimiser, where they are 4-bit until its last step.
using Palette = std::array<Rgb8, 16>;

// Mean colour of every pair hi * 16 + lo, in both orders.
using MixedColorTable = std::array<Rgb8, 256>;

struct PseudoColorEntry {
  int16_t red;
  int16_t green;
  int16_t blue;
  int16_t pair_code;  // hi * 16 + lo, hi >= lo
  int16_t flicker;
};

// The usable pairs, at most 136 (pairs with hi >= lo).
struct PseudoColorTable {
  int16_t count;
  std::array<PseudoColorEntry, 136> entries;
};

// pair_code of the nearest usable pair for cell r4 * 256 + g4 * 16 + b4.
using ColorPairLookup = std::array<int16_t, 4096>;

// One error line: 641 entries of red, green, blue errors in 1/8 level units.
struct ErrorEntry {
  int16_t red;
  int16_t green;
  int16_t blue;
};
inline constexpr int kErrorLineLength = 641;
struct ErrorLines {
  std::array<ErrorEntry, kErrorLineLength> a;
  std::array<ErrorEntry, kErrorLineLength> b;
};

}  // namespace taviren
