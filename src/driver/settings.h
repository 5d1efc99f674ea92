// The defaults of the option values (common/settings.h) and the reading of
// a run's options into them.
#pragma once

#include <string>

#include "common/settings.h"
#include "taviren/options.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// Zeroes all program state, then stores the defaults.
void init_settings(RunState& run);

// Stores parsed option values into Settings.
void apply_options(Settings& settings, const Options& options);

// Reads the run's options: its arguments as the command line gives them, or
// the options and name its caller gave already parsed, which are checked as
// the command line's would be. Prints nothing; the run sequence prints and
// ends.
ParsedArguments read_run_options(const RunState& run);

}  // namespace taviren::driver
