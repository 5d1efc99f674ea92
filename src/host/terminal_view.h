// The terminal view: the screen as the eye sees it (the mean of the two
// pages), drawn in the terminal with libchafa, scaled to the terminal and
// kept in the monitor's 4:3 shape. Terminals that speak kitty, iTerm or sixel
// graphics get pixels; every other one gets 24-bit colour half blocks. It is
// the terminal's module (see presenter_module.h): the binary calls it through
// the module's table, so that a run without it loads nothing of libchafa.
#pragma once

#include <cstdint>

#include "host/terminal_probe.h"

namespace taviren::host {

// How many character cells the picture takes in a terminal of columns x
// rows cells of cell_width x cell_height pixels: as large as fits above the
// last line (left for the cursor) while the picture keeps 4:3 on the glass.
struct CellArea {
  int columns;
  int rows;
};
CellArea picture_cells(int columns, int rows, int cell_width, int cell_height);

// What the view draws with: what the terminal answered (kitty first, then
// sixel), else what its environment suggests, else half blocks; and how
// large, within the terminal (columns x rows cells, their pixel size from
// the system or, where it says 0, from the answers) and within the sixel
// limit it reported.
enum class ViewProtocol { kitty, sixel, from_environment, half_blocks };
struct ViewChoice {
  ViewProtocol protocol;
  CellArea area;
  int cell_width;  // pixels, as given to the drawing (0: not known, half blocks)
  int cell_height;
};
ViewChoice choose_view(const TerminalAnswers& answers, bool environment_has_pixels, int columns, int rows,
                       int cell_width, int cell_height);

// Draws the perceived screen, 640 x 400 RGB pixels, on standard output.
void show_terminal_view(const uint8_t* rgb);

}  // namespace taviren::host
