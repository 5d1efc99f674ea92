// The terminal view: the screen as the eye sees it (the mean of the two
// pages), drawn in the terminal with libchafa, scaled to the terminal and
// kept in the monitor's 4:3 shape. Terminals that speak kitty, iTerm or sixel
// graphics get pixels; every other one gets 24-bit colour half blocks. It is
// the terminal's module (see presenter_module.h): the binary calls it through
// the module's table, so that a run without it loads nothing of libchafa.
#pragma once

#include <cstdint>

namespace taviren::host {

// How many character cells the picture takes in a terminal of columns x
// rows cells of cell_width x cell_height pixels: as large as fits above the
// last line (left for the cursor) while the picture keeps 4:3 on the glass.
struct CellArea {
  int columns;
  int rows;
};
CellArea picture_cells(int columns, int rows, int cell_width, int cell_height);

// Draws the perceived screen, 640 x 400 RGB pixels, on standard output.
void show_terminal_view(const uint8_t* rgb);

}  // namespace taviren::host
