// The palette search: 16 colours out of 4096 chosen for what the eye sees
// of the pair display, starting from the built-in routines' palettes.
//
// Each candidate is drawn with the displaying pass's own pair tables and
// error diffusion (display/pair_codes.h) on a reduced copy of the picture
// and scored as seen_score.h scores it. From the best built-in palette (the
// chosen routine's, unless another routine's is seen better) the search
// fits the palette to the pairs the display chose (least squares on the
// pair means, a k-means step), then moves single 4-bit components up or
// down while that helps. A candidate never flickers more than the best
// built-in palette does; and the result is kept only when, drawn at full
// size, it is seen better than that palette, which otherwise stays.
//
// The work is a fixed number of candidates, not a time: a picture gets the
// same palette on every machine, in every build and with any number of
// threads. Threads draw a batch of the candidates that would come next one
// after another; they are then judged in that order, and those after the
// first one taken are dropped as if never drawn.
#pragma once

#include <array>
#include <atomic>

#include "display/color_tables.h"
#include "display/display_kernels.h"
#include "display/pair_codes.h"
#include "display/rgb_picture.h"
#include "palette/seen_score.h"

namespace taviren::palette {

// The fixed number of candidates a descent of the search draws at most. The
// search makes two descents.
inline constexpr int kSearchEvaluations = 1500;

struct SearchInput {
  // The picture at most 640 x 400 pixels (reduced to fit the screen).
  const display::RgbPicture& picture;
  // Palette k is routine k + 1's (8-bit colours, multiples of 17).
  const std::array<Palette, 6>& routines;
  int chosen_routine;  // 1..6: the one the search starts from unless another is seen better
  display::PairCodeRule rule;
  const display::DisplayKernels& kernels;
  int threads;
  const std::atomic<bool>* stop;  // may be null; set, the search ends soon with what it has
};

struct SearchResult {
  Palette palette{};                 // 8-bit colours, each a multiple of 17
  Seen seen;                         // of palette
  std::array<Seen, 6> routines{};    // of each routine's palette
  int best_routine = 0;              // 1..6: the one the search started from
  int evaluations = 0;               // candidates drawn on the reduced copy, in all
  bool stopped = false;              // the stop flag ended it
};

SearchResult search_palette(const SearchInput& input);

// How the pair display shows a palette on a picture of at most 640 x 400.
Seen seen_of(const display::RgbPicture& picture, const Palette& palette, const display::PairCodeRule& rule,
             const display::DisplayKernels& kernels);

}  // namespace taviren::palette
