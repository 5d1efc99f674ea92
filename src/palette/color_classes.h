// The optimiser's first stage: the histogram's cells measured against three
// thresholds and, by the selection routine, made fixed palette entries or
// ranked candidates.
#pragma once

#include <cstdint>

#include "common/settings.h"
#include "palette/candidate_list.h"
#include "palette/optimize_palette.h"

namespace taviren::palette {

// The three thresholds that a cell's count must exceed to be a target, main
// or high-frequency colour, from the picture's size in 8x8 blocks. Counts
// and thresholds are 32-bit: the N / 16 of a photo of 48 megapixels is
// 46875, which 16 bits would read as -18661.
struct ColorThresholds {
  int32_t block_count;  // N
  int32_t target;
  int32_t main;
  int32_t frequent;
};
// Also lowers Settings::region_selection to the cut-off rate when larger.
ColorThresholds color_thresholds(const Optimizer& o);

// Fills the CandidateList and the fixed Palette entries for the routine
// palette_source (1..6); false, with the list left alone, when there are
// too many target colours.
bool classify_colors(const Optimizer& o);
// Larger keys first: 1 when a's key is smaller, -1 when larger, 0 when equal.
int compare_key_descending(const Candidate& a, const Candidate& b);
// Squared distance from the dark grey of level 0.8 (4-bit components).
int16_t dark_distance_weight(const Settings& settings, int16_t r, int16_t g, int16_t b);
// Three times the squared distance from the grey axis (4-bit components).
int16_t grey_distance_weight(int16_t r, int16_t g, int16_t b);

}  // namespace taviren::palette
