// A whole picture drawn as the colour output draws it, but into the pair
// code hi * 16 + lo of every pixel instead of the plane bytes of two pages:
// the same tables made from a palette, the same error diffusion with its
// limit, lines taken sixteen at a time by the fast kernel. A palette search
// draws each of its candidates this way. Line y puts the high member on page
// y % 2 and the low one on the other page, as the strip output does.
#pragma once

#include <cstdint>

#include "display/color_tables.h"
#include "display/display_kernels.h"
#include "display/fast_color_lines.h"

namespace taviren::display {

// What the colour output reads of the options.
struct PairCodeRule {
  int16_t flicker_limit;   // -w
  int16_t error_limit;     // -e, 0 or more
  bool error_from_sample;  // -s other than 0
};

// The tables of one palette.
struct PairCodeTables {
  MixedColorTable mixed;
  PseudoColorTable pairs;
  ColorPairLookup lookup;
  CellTable cells;
};

void make_pair_code_tables(const Palette& palette, const PairCodeRule& rule, const DisplayKernels& kernels,
                           PairCodeTables& tables);

// Draws a picture of width x height pixels (1..640 wide, any height: the
// error lines do not care where the screen would scroll), its samples as
// slots row after row, into width x height codes. error_lines are the
// output's two lines, zeroed by the caller for a new picture.
void draw_pair_codes(const PairCodeTables& tables, const PairCodeRule& rule, const DisplayKernels& kernels,
                     const Slot* samples, int32_t width, int32_t height, ErrorLines& error_lines, uint8_t* codes);

}  // namespace taviren::display
