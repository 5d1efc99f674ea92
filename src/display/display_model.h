// The PC-9801 graphics screen as a model: two pages of four planes of 32000
// bytes, the 16-entry analog palette, displayed and drawing page, the GDC
// display start, text and graphics visibility, and the frame tick that flips
// the pages. Every operation of the graphics interface acts on this model; an
// optional observer (a presenter of the port) is told what changed.
#pragma once

#include <array>
#include <cstdint>

#include "taviren/screen.h"

namespace taviren::display {
struct PairDisplay;
}

namespace taviren {

namespace display {

void set_palette_entry(PairDisplay& run, int16_t index, int16_t r, int16_t g, int16_t b);
void clear_graphics_pages(PairDisplay& run);
// Both pages filled with palette entry `index`, as a clear fills them with 0.
void fill_graphics_pages(PairDisplay& run, int16_t index);
void graphics_on(PairDisplay& run);
void graphics_off(PairDisplay& run);
void text_on(PairDisplay& run);
void text_off(PairDisplay& run);
void select_drawing_page(PairDisplay& run, int16_t page);
void show_page(PairDisplay& run, int16_t page);
void write_plane_bytes(PairDisplay& run, int16_t offset, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// The port's bulk form of write_plane_bytes for a fast output: `count`
// consecutive bytes of each plane of `page`, planes[k][i] at offset + i,
// stored as count calls on that page would store them. It tells no
// observer: a caller uses it only when there is none (run.display.observer),
// and the drawing page stays as it was.
void write_plane_runs(PairDisplay& run, int16_t page, int16_t offset, int32_t count, const std::array<const uint8_t*, 4>& planes);
void gdc_scroll(PairDisplay& run, int16_t n);
void install_vsync_flip(PairDisplay& run);
void restore_display(PairDisplay& run);
// Where the viewer installs its Ctrl-C handler: the saved VSYNC vector is
// cleared (the host records Ctrl-C itself; see honour_break).
void install_break_handler(PairDisplay& run);

// The logic of the VSYNC interrupt handler: shows page (count AND 1) and
// counts the frame. Called by the frame tick once the flip is installed; safe
// from another thread.
void vsync_handler(PairDisplay& run);

}  // namespace display
}  // namespace taviren
