// taviren/search.h: the palette search of the core on a picture the caller
// gives.
#include "taviren/search.h"

#include "display/rgb_picture.h"
#include "driver/kernel_tables.h"
#include "palette/palette_search.h"

namespace taviren {
namespace {

// The public header and the search each define this constant; the build stops if the two ever
// differ.
static_assert(kSearchEvaluations == palette::kSearchEvaluations, "one budget");

Palette core_palette(const Colours& c) {
  Palette p{};
  for (size_t i = 0; i < 16; ++i) p[i] = Rgb8{c[i][0], c[i][1], c[i][2]};
  return p;
}

Colours colours_of(const Palette& p) {
  Colours c{};
  for (size_t i = 0; i < 16; ++i) c[i] = {p[i].red, p[i].green, p[i].blue};
  return c;
}

SeenFigures figures(const palette::Seen& s) { return SeenFigures{s.psnr, s.flicker}; }

// The reduction algorithm becomes a yes or no: 1 and 2 both give true, only 0 gives false.
display::PairCodeRule rule_of(const Options& o) {
  return display::PairCodeRule{o.flicker_limit, o.error_limit, o.reduction_algorithm != 0};
}

// The sides are tested first, so a negative one never reaches the cast to size_t, and the product
// is formed in size_t rather than in the sides' own type. A 320 by 200 picture needs 192000 bytes;
// a longer buffer passes and its tail is not counted.
bool sized(const SearchPicture& p) {
  return p.width >= 1 && p.height >= 1 && p.rgb.size() >= static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3;
}

// The picture as the search judges it: reduced to fit the screen.
display::RgbPicture judged(const SearchPicture& p) {
  display::RgbPicture whole{p.width, p.height, p.rgb};
  // A factor of 1 or less means no reduction, and the copy is judged at its own size.
  const int32_t f = display::screen_factor(p.width, p.height);
  return f > 1 ? display::reduced(whole, f) : whole;
}

}  // namespace

// Input is checked before any work: on refusal only the refused flag is set and the other fields
// keep their defaults. Otherwise palettes and figures are converted to the core's types and back,
// with index k meaning the same routine in the request, the search and the result.
PaletteSearch search_palette(const SearchPicture& picture, const std::array<Colours, 6>& routines,
                             const SearchRequest& request) {
  PaletteSearch out;
  if (!sized(picture) || !refused_option(request.options).empty()) {
    out.refused = true;
    return out;
  }
  const display::RgbPicture screen = judged(picture);
  std::array<Palette, 6> palettes{};
  for (size_t k = 0; k < 6; ++k) palettes[k] = core_palette(routines[k]);
  const KernelTable kernels = kernel_table(request.kernels);
  const palette::SearchResult r = palette::search_palette(
      {screen, palettes, request.start_routine, rule_of(request.options), kernels.display, request.threads, request.stop});
  out.palette = colours_of(r.palette);
  out.seen = figures(r.seen);
  for (size_t k = 0; k < 6; ++k) out.routines[k] = figures(r.routines[k]);
  out.best_routine = r.best_routine;
  out.evaluations = r.evaluations;
  out.stopped = r.stopped;
  return out;
}

// Scores one palette by the same reduction and pair rule as search_palette, without searching.
// Refused input gives default figures and no flag, so a caller that must tell the cases apart
// checks its input first.
SeenFigures seen_figures(const SearchPicture& picture, const Colours& palette, const Options& options) {
  if (!sized(picture) || !refused_option(options).empty()) return {};
  const KernelTable kernels = best_kernel_table();
  return figures(palette::seen_of(judged(picture), core_palette(palette), rule_of(options), kernels.display));
}

// Scores pages already drawn, so the picture is taken unreduced: each page must hold width times
// height bytes, one per pixel, in the picture's row order.
SeenFigures seen_on_pages(const SearchPicture& picture, const uint8_t* page0, const uint8_t* page1,
                          const Colours& palette) {
  if (!sized(picture)) return {};
  const display::RgbPicture whole{picture.width, picture.height, picture.rgb};
  const palette::ScoredPicture scored = palette::scored_picture(whole);
  const size_t n = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  std::vector<uint8_t> pairs(n);
  // Page 0's colour takes the high four bits and page 1's the low four: colours 5 and 10 give 5 *
  // 16 + 10 = 90. The masks drop higher bits, keeping the code within a byte.
  for (size_t i = 0; i < n; ++i) pairs[i] = static_cast<uint8_t>((page0[i] & 15) * 16 + (page1[i] & 15));
  palette::ScoreWork work;
  return figures(palette::score_pairs(scored, pairs.data(), core_palette(palette), work));
}

}  // namespace taviren
