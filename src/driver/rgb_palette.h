// The .rgb palette file beside the picture: 48 bytes of 4-bit components.
#pragma once

#include "common/end_run.h"

namespace taviren {
struct RunState;
}

namespace taviren::driver {

// Forms the .rgb name from file_name into scratch: the name up to its
// extension dot, then ".rgb". False when the result would not fit (a name
// that no file could have).
bool form_rgb_name(RunState& run);
// Fills Palette from the file (value v becomes 17 * v) and sets
// palette_known, or ends the run.
Status read_rgb_palette(RunState& run);
// Writes Palette (each byte / 16) to the file, replacing it whole: a failure
// after the file could be created leaves the old file as it was.
Status write_rgb_palette(RunState& run);

}  // namespace taviren::driver
