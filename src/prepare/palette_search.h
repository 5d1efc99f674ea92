// --search: a palette of 16 colours out of 4096 chosen for what the eye
// sees of the pair display, starting from the built-in routines' palettes.
//
// Each candidate is drawn with the viewer's own pair tables and error
// diffusion (taviren::PairScreen) on a reduced copy of the picture and
// scored as SeenScorer scores it. From the best built-in palette the search
// fits the palette to the pairs the display chose (least squares on the
// pair means, a k-means step), then moves single 4-bit components up or
// down while that helps. A candidate never flickers more than the best
// built-in palette does; and the result is kept only when, drawn at full
// size, it is seen better than that palette, which otherwise stays. A
// picture larger than the screen counts at the size that fits the screen.
#pragma once

#include <array>
#include <atomic>

#include "prepare/korva_segment.h"
#include "prepare/rgb_picture.h"
#include "prepare/seen_score.h"
#include "taviren/viewer.h"

namespace taviren::prepare {

struct SearchResult {
  Palette16 palette{};   // 8-bit colours, each a multiple of 17
  Seen seen;             // of palette, at full size (or reduced to fit the screen)
  Seen best_builtin;     // of the best built-in routine's palette, at full size
  int best_routine = 0;  // 1..6
  int evaluations = 0;   // candidates drawn on the reduced copy, in all
  bool stopped = false;  // the stop flag ended it
};

// `builtins[k]` is the palette of routine k + 1 at the options' -v and -j;
// the options' -e, -w and -s are those of the display scored.
SearchResult search_palette(const RgbPicture& picture, const std::array<Palette16, 6>& builtins,
                            const Options& options, const std::atomic<bool>& stop);

// The fixed number of candidates a descent of the search draws at most: a
// budget in work, not time, so that a file gets the same palette on every
// machine. The search makes two descents.
inline constexpr int kSearchEvaluations = 1500;

}  // namespace taviren::prepare
