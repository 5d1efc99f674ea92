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
struct ScreenRun;
}

namespace taviren {

namespace display {

void set_palette_entry(ScreenRun& run, int16_t index, int16_t r, int16_t g, int16_t b);
void clear_graphics_pages(ScreenRun& run);
// Both pages filled with palette entry `index`, as a clear fills them with 0.
void fill_graphics_pages(ScreenRun& run, int16_t index);
void graphics_on(ScreenRun& run);
void graphics_off(ScreenRun& run);
void text_on(ScreenRun& run);
void text_off(ScreenRun& run);
void select_drawing_page(ScreenRun& run, int16_t page);
void show_page(ScreenRun& run, int16_t page);
void write_plane_bytes(ScreenRun& run, int16_t offset, uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);
// The port's bulk form of write_plane_bytes for a fast output: `count`
// consecutive bytes of each plane of `page`, planes[k][i] at offset + i,
// stored as count calls on that page would store them. It tells no
// observer: a caller uses it only when there is none (run.display.observer),
// and the drawing page stays as it was.
void write_plane_runs(ScreenRun& run, int16_t page, int16_t offset, int32_t count, const std::array<const uint8_t*, 4>& planes);
void gdc_scroll(ScreenRun& run, int16_t n);
void install_vsync_flip(ScreenRun& run);
void restore_display(ScreenRun& run);
// Where the viewer installs its Ctrl-C handler: the saved VSYNC vector is
// cleared (the host records Ctrl-C itself; see honour_break).
void install_break_handler(ScreenRun& run);

// The logic of the VSYNC interrupt handler: shows page (count AND 1) and
// counts the frame. Called by the frame tick once the flip is installed; safe
// from another thread.
void vsync_handler(ScreenRun& run);

}  // namespace display
}  // namespace taviren
