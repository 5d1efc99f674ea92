// The graphics screen as the programs beside the core show and save it:
// each page as palette indices, the display start applied, and the mean of
// the two pages as RGB, which is what the eye sees while they alternate.
// Video memory is read with relaxed atomic loads, so a presenter's
// thread may read it while the main flow draws. Nothing here names the
// core's state: the window's module builds this file into itself.
#pragma once

#include <array>
#include <cstdint>

#include "taviren/export.h"
#include "taviren/screen.h"

namespace taviren {

// The 640 palette indices of video line `line` (0..399) of a page: pixel x
// is bit 7 - x % 8 of byte x / 8 of each plane, plane k giving bit k.
TAVIREN_API void video_line_indices(const DisplayModel& screen, int page, int line, uint8_t* out);
// Screen line y of a page: video line (display start + y) mod 400.
TAVIREN_API void screen_line_indices(const DisplayModel& screen, int page, int y, uint8_t* out);
// The whole page, 640 x 400 indices, rows top to bottom.
TAVIREN_API void screen_indices(const DisplayModel& screen, int page, uint8_t* out);

// 8-bit red, green and blue of each palette entry: the 4-bit components
// times 17.
using PaletteColours = std::array<std::array<uint8_t, 3>, 16>;
static_assert(sizeof(PaletteColours) == 48, "the PNG writer takes the colours as 48 bytes");
TAVIREN_API PaletteColours palette_colours(const std::array<std::array<uint8_t, 3>, 16>& rgb4);

// The mean of every pair of entries, per component truncated, indexed by
// the first page's index * 16 + the second's.
using PairMeans = std::array<std::array<uint8_t, 3>, 256>;
TAVIREN_API PairMeans pair_means(const PaletteColours& colours);

// Screen line y as the eye sees it: 640 pixels of red, green, blue.
TAVIREN_API void perceived_line(const DisplayModel& screen, const PairMeans& means, int y, uint8_t* out_rgb);
// The whole screen so, 640 x 400 x 3 bytes.
TAVIREN_API void perceived_screen(const DisplayModel& screen, uint8_t* out_rgb);

}  // namespace taviren
