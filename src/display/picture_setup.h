// Once per picture: pseudo-colour tables, graphics on, clear, palette,
// horizontal placement, page flip.
#pragma once

#include <cstdint>

namespace taviren::display {
struct PairDisplay;
struct StripInput;
}

namespace taviren::display {

// Called by the scan drivers after the strip planes are allocated and before
// the first strip, with the picture's size and orientation (its rows do not
// matter here); the caller then hides the text screen.
void setup_picture_display(PairDisplay& run, const StripInput& picture);

// The width the picture takes on the screen in an output mode (a half-size
// picture 1281 wide is 641 wide).
int32_t displayed_width(int16_t mode, int32_t w);
// The left_offset that setup_picture_display settles on for a picture that
// is dw columns wide on the screen, given the one the options asked for.
int16_t placed_left_offset(int32_t dw, int16_t left_offset);

}  // namespace taviren::display
