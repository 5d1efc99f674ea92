// The fast path's nearest-pair search for ColorPairLookup: the same cells as
// the plain search in pseudo_color_tables.cpp (lowest corner, strictly
// smaller distance wins, so the lowest entry on a tie), sixteen cells of a
// row of the grid at once. Internal to the pseudo-colour tables.
#pragma once

#include "display/color_tables.h"

namespace taviren::display {

// Every cell of lookup from the table's count entries: the kernel of the
// SSE2 and AVX2 tables, only built where SSE2 exists.
void make_pair_lookup_sse2(const PseudoColorTable& table, ColorPairLookup& lookup);

}  // namespace taviren::display
