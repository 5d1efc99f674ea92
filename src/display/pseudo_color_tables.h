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

// The mixed colour of every pair of the palette's entries, and the pairs
// usable under the flicker limit (-w).
void make_pair_tables(const Palette& palette, int16_t flicker_limit, MixedColorTable& mixed, PseudoColorTable& table);

// The plain kernel of the nearest-pair search: every cell of lookup from
// the table's count entries.
void make_pair_lookup(const PseudoColorTable& table, ColorPairLookup& lookup);

}  // namespace taviren::display
