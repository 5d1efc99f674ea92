// --search in a run: between the prescan and the displaying pass, the
// picture read once more and kept as the screen shows it, the palettes of
// the six routines made from the prescan's histogram, and the palette
// search from the chosen routine's palette; the displaying pass then shows
// the searched palette (and -f1 writes it).
#pragma once

#include "common/end_run.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// After a prescan's first pass: the line that says so, then the search (or
// the palette a caller searched before), left in the run's palette.
Status search_pass(RunState& run);

// A run that asked for the search but chose no palette by a prescan: says
// why nothing was searched, in English, through the observer.
void tell_nothing_searched(RunState& run);

}  // namespace taviren::driver
