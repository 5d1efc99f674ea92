// The palette optimiser: colour classes and candidate lists, then the spaced
// selection of 16 colours.
#pragma once

#include <cstdint>

#include "palette/histogram.h"

namespace taviren::palette {

// classify_colors, then select_spaced_colors.
void optimize_palette();

void classify_colors();
int compare_key_descending(const Candidate& a, const Candidate& b);
int16_t dark_distance_weight(int16_t r, int16_t g, int16_t b);
int16_t grey_distance_weight(int16_t r, int16_t g, int16_t b);

void select_spaced_colors();
int32_t color_distance(int16_t pr, int16_t qr, int16_t pg, int16_t qg, int16_t pb, int16_t qb);

}  // namespace taviren::palette
