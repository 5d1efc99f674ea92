// The fast path's nearest-pair search for ColorPairLookup: the same cells as
// the plain search in pseudo_color_tables.cpp (lowest corner, strictly
// smaller distance wins, so the lowest entry on a tie), sixteen cells of a
// row of the grid at once. Internal to the pseudo-colour tables.
#pragma once

#include "display/color_tables.h"

namespace taviren::display {

// True when this build runs the vector search.
bool fast_pair_lookup_available();

// Every cell of lookup from the table's count entries.
void make_pair_lookup_fast(const PseudoColorTable& table, ColorPairLookup& lookup);

}  // namespace taviren::display
