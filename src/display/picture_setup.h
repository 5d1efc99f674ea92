// Once per picture: pseudo-colour tables, graphics on, clear, palette,
// horizontal placement, page flip.
#pragma once

namespace taviren::display {

// Called by the scan drivers after the strip planes are allocated and before
// the first strip; the caller then hides the text screen.
void setup_picture_display();
// Palette -> MixedColorTable, PseudoColorTable, ColorPairLookup
// (pseudo_color_tables.cpp).
void build_pseudo_color_tables();

}  // namespace taviren::display
