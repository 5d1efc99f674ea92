// Once per picture: pseudo-colour tables, graphics on, clear, palette,
// horizontal placement, page flip.
#pragma once

namespace taviren::display {

void setup_picture_display();
void build_pseudo_color_tables();

}  // namespace taviren::display
