// classify_colors: the first stage of the palette optimiser. Every cell of
// the histogram is measured against three thresholds that are fractions of
// the picture's size in 8x8 blocks; by the selection routine (palette_source
// 1..6) a cell then becomes a fixed palette entry, a candidate ranked by its
// count, a candidate ranked by a weight, or nothing.
//
// Worked example, 640 x 400 pixels at the defaults: N = 80 * 50 = 4000
// blocks, so a target colour covers more than 4000 / 2000 = 2 blocks, a main
// colour more than 4000 / 700 = 5 and a high-frequency colour more than
// 4000 / 16 = 250.
#include "palette/color_classes.h"

#include <algorithm>
#include <climits>

#include "common/console.h"
#include "common/fixed16.h"
#include "common/messages.h"

namespace taviren::palette {
namespace {

// Cut-off rates below 16 give the target threshold N / 1000. The same 1000
// then bounds region_selection, so that the thresholds keep their order
// (target <= main <= high-frequency, as region_selection > 16 after the
// option check): taking the small rate itself would divide by zero at 0 and
// put the main threshold above the high-frequency one at 1..15.
constexpr int16_t kSmallCutoffRate = 16;
constexpr int16_t kCutoffRateFallback = 1000;
constexpr int32_t kFrequentDivisor = 16;
constexpr int kMaxFixed = 16;

enum class Destination { none, palette, by_count, by_weight };

struct ClassCounts {
  int used;
  int target;
  int main;
  int frequent;
};

// Which test of the routine a cell of count c passes first.
Destination destination(int16_t routine, int32_t c, const ColorThresholds& t) {
  const bool fixes_frequent = routine == 2 || routine == 5 || routine == 6;
  const bool weighted = routine >= 3;
  if (fixes_frequent && c > t.frequent) return Destination::palette;
  if (c > (weighted ? t.main : t.target)) return Destination::by_count;
  if (weighted && c > t.target) return Destination::by_weight;
  return Destination::none;
}

int16_t weight(const Optimizer& o, int16_t routine, uint16_t code) {
  const int16_t r = code_red(code), gr = code_green(code), b = code_blue(code);
  // Routines 3 and 5 rank by the distance from dark grey, 4 and 6 by the
  // distance from the grey axis.
  return routine == 3 || routine == 5 ? dark_distance_weight(o.settings, r, gr, b) : grey_distance_weight(r, gr, b);
}

// A count as the tests compare it, signed; a caller's histogram may hold
// counts above what any picture has, and those stay the largest.
int32_t cell(const Optimizer& o, uint16_t code) {
  return static_cast<int32_t>(std::min<uint32_t>(o.histogram[code], INT32_MAX));
}

ClassCounts count_classes(const Optimizer& o, const ColorThresholds& t) {
  ClassCounts n{};
  for (uint16_t code = 0; code < 4096; ++code) {
    const int32_t c = cell(o, code);
    n.used += c > 0;
    n.target += c > t.target;
    n.main += c > t.main;
    n.frequent += c > t.frequent;
  }
  return n;
}

// Appends the cells bound for one part of the list, in walking order, and
// sorts that part. The list never takes more than kMaxCandidates entries,
// even for thresholds out of their usual order (target <= main).
void fill_part(const Optimizer& o, Destination part, const ColorThresholds& t) {
  CandidateList& list = o.candidates;
  const int16_t routine = o.settings.palette_source;
  const int begin = list.count;
  for (uint16_t code = 0; code < 4096 && list.count < kMaxCandidates; ++code) {
    const int32_t c = cell(o, code);
    if (destination(routine, c, t) != part) continue;
    list.entries[static_cast<size_t>(list.count)] = {code, part == Destination::by_count ? c : weight(o, routine, code)};
    ++list.count;
  }
  // Stable, so that equal keys keep the walking order on every library.
  std::stable_sort(list.entries.begin() + begin, list.entries.begin() + list.count,
                   [](const Candidate& a, const Candidate& b) { return compare_key_descending(a, b) < 0; });
}

// The high-frequency colours go into the Palette as 4-bit components, the
// first 16 in walking order; more exist only when the histogram holds more
// samples than N (the blocks of partly outside MCUs), and are dropped.
//
// A black that the palette must keep comes first, in every routine. Its
// code 0x000 is the first of the walk, so where black is a high-frequency
// colour anyway (a frame of more than N / 16 blocks) nothing changes.
void fix_frequent_colors(const Optimizer& o, const ColorThresholds& t) {
  CandidateList& list = o.candidates;
  const int16_t routine = o.settings.palette_source;
  if (o.keeps_black) o.palette[static_cast<size_t>(list.fixed_count++)] = {0, 0, 0};
  for (uint16_t code = 0; code < 4096 && list.fixed_count < kMaxFixed; ++code) {
    if (o.keeps_black && code == 0) continue;
    if (destination(routine, cell(o, code), t) != Destination::palette) continue;
    o.palette[static_cast<size_t>(list.fixed_count)] = {static_cast<uint8_t>(code_red(code)),
                                                        static_cast<uint8_t>(code_green(code)),
                                                        static_cast<uint8_t>(code_blue(code))};
    ++list.fixed_count;
  }
}

}  // namespace

ColorThresholds color_thresholds(const Optimizer& o) {
  Settings& s = o.settings;
  const int32_t n = ((o.image_width + 7) / 8) * ((o.image_height + 7) / 8);
  const int16_t rate = s.cutoff_rate < kSmallCutoffRate ? kCutoffRateFallback : s.cutoff_rate;
  if (s.region_selection > rate) s.region_selection = rate;
  return {n, n / rate, n / s.region_selection, n / kFrequentDivisor};
}

bool classify_colors(const Optimizer& o) {
  const ColorThresholds t = color_thresholds(o);
  const ClassCounts n = count_classes(o, t);
  if (o.settings.detail_level >= 4) {
    console::print(o.console, msg::report_classes_1, n.used, n.target);
    console::print(o.console, msg::report_classes_2, n.frequent, n.main);
  }
  // The whole count of target colours decides, before the routine takes any
  // of them into the palette.
  if (n.target > kMaxCandidates) return false;

  CandidateList& list = o.candidates;
  list.count = 0;
  list.fixed_count = 0;
  fix_frequent_colors(o, t);
  // The parts are sorted separately: every count-keyed entry stays ahead of
  // every weight-keyed one.
  fill_part(o, Destination::by_count, t);
  fill_part(o, Destination::by_weight, t);
  return true;
}

int compare_key_descending(const Candidate& a, const Candidate& b) {
  // The keys themselves are compared rather than their difference, which
  // can overflow and would then make the order inconsistent.
  if (a.key < b.key) return 1;
  if (a.key > b.key) return -1;
  return 0;
}

// (3R + 6G + B - 8)^2 / chroma_weight + (-2R - 3G + 5B)^2 + (5R - 4G - B)^2:
// the luminance axis measured from 8 (dark grey at level 0.8 of 15, times the
// axis' weight sum 10) and the two colour-difference axes of color_distance.
// At most 20164 + 5625 + 5625, so the 16-bit sum never wraps for a weight of
// 1. Examples: (1, 1, 1) gives 4 + 0 + 0 = 4, black (-8)^2 = 64.
int16_t dark_distance_weight(const Settings& settings, int16_t red, int16_t green, int16_t blue) {
  const int32_t y = 3 * red + 6 * green + blue - 8;
  const int32_t u = -2 * red - 3 * green + 5 * blue;
  const int32_t v = 5 * red - 4 * green - blue;
  // chroma_weight is 1 from start-up on; no option changes it.
  return fixed16::add(fixed16::wrap(y * y / settings.chroma_weight), fixed16::wrap(u * u + v * v));
}

int16_t grey_distance_weight(int16_t red, int16_t green, int16_t blue) {
  return fixed16::wrap((red - green) * (red - green) + (green - blue) * (green - blue) + (blue - red) * (blue - red));
}

}  // namespace taviren::palette
