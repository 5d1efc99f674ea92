// The pair display's kernels: the colour reduction of groups of lines and
// the pair search of the colour grid, plain or vector, chosen once for a run
// (driver/kernel_tables.h).
#pragma once

#include "display/color_tables.h"

namespace taviren::display {

struct CellTable;
struct ColorLineGroup;
struct GreyLineGroup;

struct DisplayKernels {
  // The strip output's reductions of a group of lines; null where the
  // output goes line by line with the plain rule.
  void (*reduce_color_lines)(const ColorLineGroup& group, const CellTable& table);
  void (*reduce_grey_lines)(const GreyLineGroup& group);

  // The nearest usable pair of every cell of the colour grid.
  void (*make_pair_lookup)(const PseudoColorTable& table, ColorPairLookup& lookup);
};

}  // namespace taviren::display
