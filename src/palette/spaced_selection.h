// The optimiser's second stage: the palette completed from the ranked
// candidates, spread apart by a distance of luminance and colour difference.
#pragma once

#include <cstdint>

#include "common/settings.h"
#include "display/color_tables.h"
#include "palette/optimize_palette.h"

namespace taviren::palette {

// Completes the Palette to 16 colours from the CandidateList, sorts it dark
// to bright and scales it to 8 bits.
void select_spaced_colors(const Optimizer& o);
// Distance of colours P and Q given as 4-bit components.
int32_t color_distance(const Settings& settings, int16_t pr, int16_t qr, int16_t pg, int16_t qg, int16_t pb, int16_t qb);
// Darker first: -1 when a is darker, 1 when brighter, 0 when equal.
int compare_brightness(const Rgb8& a, const Rgb8& b);

}  // namespace taviren::palette
