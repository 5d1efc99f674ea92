// The viewer itself, run through its library on a file's bytes in memory:
// to choose a palette exactly as its two-pass run does, and to check that it
// takes the hint a prepared file carries.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "prepare/korva_segment.h"
#include "taviren/search.h"
#include "taviren/viewer.h"

namespace taviren::prepare {

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

struct ViewerOutcome {
  bool ok = false;
  bool interrupted = false;  // stopped by the stop flag
  std::string reason;        // why not ok, in English
  Palette16 palette{};       // the run's palette, when ok
};

// The palette the viewer's run with these options chooses for the picture
// (a prescan and an optimiser routine, or the .rgb file beside `name` with
// -p0). `bytes` must hold no palette hint. The run stops soon after `stop`
// is set.
ViewerOutcome viewer_palette(const SharedBytes& bytes, const std::string& name, const Options& options,
                             const std::atomic<bool>& stop);

// The palettes of the built-in routines 1 to 6 at the options' -v and -j,
// and the picture as the viewer decoded it (grey pictures: grey false, no
// picture).
struct BuiltinPalettes {
  ViewerOutcome outcome;  // ok, or the first run's failure
  std::array<Palette16, 6> palettes{};
  SearchPicture picture;
  bool grey = false;
};
BuiltinPalettes builtin_palettes(const SharedBytes& bytes, const std::string& name, const Options& options,
                                 const std::atomic<bool>& stop);

// Whether the viewer takes the hint of a prepared file: a palette or a pair
// table in one pass, with exactly `palette`; a ban on reduction in one pass,
// in grey; a text shown as it is, by a viewer that speaks `language`. ok
// false with the reason when not.
ViewerOutcome check_hint(const SharedBytes& bytes, const std::string& name, const Options& options, Language language,
                         HintKind kind, const Palette16& palette, const std::string& text,
                         const std::atomic<bool>& stop);

// Whether the viewer reads a file without any hint (what --strip wrote).
ViewerOutcome check_plain(const SharedBytes& bytes, const std::string& name, const Options& options,
                          const std::atomic<bool>& stop);

}  // namespace taviren::prepare
