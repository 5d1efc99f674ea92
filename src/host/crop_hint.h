// A picture larger than the screen shows only in part, as the viewer placed
// it: its left columns (or those from -o), and of its lines the last 400
// once the screen has scrolled through them. A user who does not know the
// viewer sees a corner of a photo and nothing that says why; one line on
// standard error says why and what shows the whole picture.
#pragma once

#include <string>

#include "taviren/options.h"

namespace taviren::host {

// The line (without "taviren: ") for a picture of width x height shown in
// `mode` (half size and one eighth draw it smaller), or "" when it fits the
// 640 x 400 screen.
std::string crop_hint(const std::string& file, int width, int height, OutputMode mode);

}  // namespace taviren::host
