// The tables of a colour picture, once per picture: the mixed colour of
// every pair, the pairs that flicker little enough to be used, and the
// nearest of them for every cell of the colour grid.
#pragma once

#include "display/color_tables.h"

namespace taviren::display {
struct PairDisplay;
}

namespace taviren::display {

// Palette -> MixedColorTable, PseudoColorTable, ColorPairLookup, the last
// with the run's kernel.
void build_pseudo_color_tables(PairDisplay& run);

// The plain kernel of the nearest-pair search: every cell of lookup from
// the table's count entries.
void make_pair_lookup(const PseudoColorTable& table, ColorPairLookup& lookup);

}  // namespace taviren::display
