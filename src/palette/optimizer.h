// The palette optimiser: the histogram's colours sorted into classes by three
// thresholds and offered as a ranked candidate list (classify_colors), then
// 16 colours chosen from the list, spread apart by a luminance and
// colour-difference distance (select_spaced_colors).
#pragma once

#include <cstdint>

#include "common/color_histogram.h"
#include "common/console.h"
#include "common/settings.h"
#include "display/color_tables.h"
#include "palette/candidate_list.h"

namespace taviren::palette {

// What the optimiser works on: the histogram the prescan counted and the
// picture's size; the options it reads (palette_source, cutoff_rate,
// region_selection, which it may lower, chroma_weight, detail_level); its
// candidate list; the palette it makes; the console for its reports.
struct Optimizer {
  const ColorHistogram& histogram;
  int32_t image_width;
  int32_t image_height;
  Settings& settings;
  CandidateList& candidates;
  Palette& palette;
  Console& console;
};

// classify_colors, then select_spaced_colors. False, with nothing chosen,
// when the picture has more target colours than the list holds.
bool optimize_palette(const Optimizer& o);

// The three thresholds that a cell's count must exceed to be a target, main
// or high-frequency colour, from the picture's size in 8x8 blocks.
struct ColorThresholds {
  int32_t block_count;  // N
  int16_t target;
  int16_t main;
  int16_t frequent;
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

// Completes the Palette to 16 colours from the CandidateList, sorts it dark
// to bright and scales it to 8 bits.
void select_spaced_colors(const Optimizer& o);
// Distance of colours P and Q given as 4-bit components.
int32_t color_distance(const Settings& settings, int16_t pr, int16_t qr, int16_t pg, int16_t qg, int16_t pb, int16_t qb);
// Darker first: -1 when a is darker, 1 when brighter, 0 when equal.
int compare_brightness(const Rgb8& a, const Rgb8& b);

}  // namespace taviren::palette
