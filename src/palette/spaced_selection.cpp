// select_spaced_colors: the second stage of the palette optimiser. The
// Palette is completed to 16 colours from the ranked CandidateList by greedy
// passes that take, in list order, every candidate farther than a separation
// D from all colours taken so far; each pass that fills the palette raises D
// to the smallest distance in it and tries again, until a pass falls short
// (the rest is then filled with the farthest candidates) or D reaches 25600.
// The result is sorted dark to bright and scaled from 4 to 8 bits.
#include "palette/spaced_selection.h"

#include <algorithm>
#include <vector>

#include "common/console.h"
#include "common/messages.h"

namespace taviren::palette {
namespace {

constexpr int kEntries = 16;
// Larger than any distance (blue and yellow, the farthest pair, are 66150
// apart), so the first pair measured always lowers it.
constexpr int32_t kNoPairYet = 102400;
// A palette whose closest pair is this far apart is spread well enough.
constexpr int32_t kEnoughSeparation = 25600;

Rgb8 candidate_color(const Optimizer& o, int j) {
  const uint16_t code = o.candidates.entries[static_cast<size_t>(j)].color_code;
  return {static_cast<uint8_t>(code_red(code)), static_cast<uint8_t>(code_green(code)),
          static_cast<uint8_t>(code_blue(code))};
}

// A colour of 4-bit components as color_distance measures it: its value on
// each of the three axes and how many of its components are above 10. With
// components of 0..15 no sum wraps, so the axes of a difference are the
// differences of the axes: the passes below, which measure hundreds of
// thousands of pairs, work out each colour's axes once.
struct Point {
  int32_t y, u, v, bright;
};

Point point_of(const Rgb8& c) {
  const int32_t r = c.red, gr = c.green, b = c.blue;
  return {3 * r + 6 * gr + b, -2 * r - 3 * gr + 5 * b, 5 * r - 4 * gr - b, (r > 10) + (gr > 10) + (b > 10)};
}

int32_t point_distance(const Settings& settings, const Point& p, const Point& q) {
  const int32_t y = p.y - q.y, u = p.u - q.u, v = p.v - q.v;
  const int32_t s = y * y + int32_t{settings.chroma_weight} * (u * u + v * v);
  return s + s / 4 * (p.bright + q.bright);
}

// The palette entries chosen so far and the candidates, as points.
struct Points {
  std::array<Point, kEntries> entries;
  std::vector<Point> candidates;
};

Rgb8& entry(const Optimizer& o, int i) { return o.palette[static_cast<size_t>(i)]; }

void set_entry(const Optimizer& o, Points& pts, int i, const Rgb8& c) {
  entry(o, i) = c;
  pts.entries[static_cast<size_t>(i)] = point_of(c);
}

// Smallest distance from point c to entries 0 .. m - 1.
int32_t nearest_entry_distance(const Optimizer& o, const Points& pts, const Point& c, int m) {
  int32_t d = kNoPairYet;
  for (int i = 0; i < m; ++i) d = std::min(d, point_distance(o.settings, pts.entries[static_cast<size_t>(i)], c));
  return d;
}

// One pass at separation D from entry base_count on; returns how many
// entries are filled when it stops (16, or fewer when the list ran out).
int run_pass(const Optimizer& o, Points& pts, int base_count, int start, int32_t separation) {
  const int n = o.candidates.count;
  int m = base_count;
  for (int j = start; j < n && m < kEntries; ++j)
    if (nearest_entry_distance(o, pts, pts.candidates[static_cast<size_t>(j)], m) > separation)
      set_entry(o, pts, m++, candidate_color(o, j));
  return m;
}

// The closest pair of a full palette, leaving out pairs of two fixed entries:
// their distance is no choice of the passes.
int32_t smallest_separation(const Optimizer& o, const Points& pts, int base_count) {
  int32_t m = kNoPairYet;
  for (int a = base_count; a < kEntries; ++a)
    m = std::min(m, nearest_entry_distance(o, pts, pts.entries[static_cast<size_t>(a)], a));
  return m;
}

// Entries m .. 15 one at a time: the candidate of the whole list farthest
// from everything already there, the first on ties; a candidate at distance 0
// from the palette only when none is farther, which repeats a colour. With
// no candidate at all the entry repeats entry 0. Each candidate's distance
// to the palette is kept and lowered by each entry added, instead of being
// measured again against all of them.
void fill_remaining(const Optimizer& o, Points& pts, int m) {
  const int n = o.candidates.count;
  if (n <= 0) {
    for (int e = m; e < kEntries; ++e) entry(o, e) = entry(o, 0);
    return;
  }
  std::vector<int32_t> nearest(static_cast<size_t>(n));
  for (int j = 0; j < n; ++j)
    nearest[static_cast<size_t>(j)] = nearest_entry_distance(o, pts, pts.candidates[static_cast<size_t>(j)], m);
  for (int e = m; e < kEntries; ++e) {
    int best = 0;
    int32_t best_distance = 0;
    for (int j = 0; j < n; ++j) {
      if (nearest[static_cast<size_t>(j)] > best_distance) {
        best = j;
        best_distance = nearest[static_cast<size_t>(j)];
      }
    }
    set_entry(o, pts, e, candidate_color(o, best));
    const Point& added = pts.entries[static_cast<size_t>(e)];
    for (int j = 0; j < n; ++j)
      nearest[static_cast<size_t>(j)] =
          std::min(nearest[static_cast<size_t>(j)], point_distance(o.settings, added, pts.candidates[static_cast<size_t>(j)]));
  }
}

// No colour passed even the target threshold (a picture of fine noise, or a
// list that ends up empty otherwise), and nothing is fixed: a grey ramp
// shows the picture's brightness, which is all that is left to show.
void grey_ramp(const Optimizer& o) {
  for (int i = 0; i < kEntries; ++i)
    entry(o, i) = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i)};
}

void choose_colors(const Optimizer& o) {
  const int k = o.candidates.fixed_count;
  if (k >= kEntries) return;  // the high-frequency colours fill the palette
  Points pts;
  for (int i = 0; i < k; ++i) pts.entries[static_cast<size_t>(i)] = point_of(entry(o, i));
  pts.candidates.resize(static_cast<size_t>(std::max<int>(o.candidates.count, 0)));
  for (size_t j = 0; j < pts.candidates.size(); ++j) pts.candidates[j] = point_of(candidate_color(o, static_cast<int>(j)));
  int base_count = k, start = 0;
  if (k == 0) {
    if (o.candidates.count == 0) {
      grey_ramp(o);
      return;
    }
    set_entry(o, pts, 0, candidate_color(o, 0));  // the seed: the best-ranked candidate
    base_count = start = 1;
  }
  // Every colour a pass adds is more than D from all before it, so the new
  // D is larger than the old one: the loop ends.
  int32_t separation = 1;
  while (true) {
    const int m = run_pass(o, pts, base_count, start, separation);
    if (m < kEntries) {
      fill_remaining(o, pts, m);  // final, although an earlier pass had filled all 16
      return;
    }
    separation = smallest_separation(o, pts, base_count);
    if (separation >= kEnoughSeparation) return;
  }
}

}  // namespace

// y = 3 dR + 6 dG + dB, u = -2 dR - 3 dG + 5 dB, v = 5 dR - 4 dG - dB, and
// s = y^2 + chroma_weight (u^2 + v^2); then s / 4 is added once for every
// one of the six components above 10, so bright pairs count as farther.
// Examples: one step of blue apart (1, 5, -1) gives 27, of red (3, -2, 5)
// 38, of green (6, -3, -4) 61; (11, 0, 0) and (12, 0, 0) give
// 38 + 2 * (38 / 4) = 56.
int32_t color_distance(const Settings& settings, int16_t pr, int16_t qr, int16_t pg, int16_t qg, int16_t pb, int16_t qb) {
  const auto byte = [](int16_t c) { return static_cast<uint8_t>(c); };
  return point_distance(settings, point_of({byte(pr), byte(pg), byte(pb)}), point_of({byte(qr), byte(qg), byte(qb)}));
}

int compare_brightness(const Rgb8& a, const Rgb8& b) {
  const auto key = [](const Rgb8& c) { return 3 * c.red * c.red + 6 * c.green * c.green + c.blue * c.blue; };
  if (key(a) < key(b)) return -1;
  if (key(a) > key(b)) return 1;
  return 0;
}

void select_spaced_colors(const Optimizer& o) {
  choose_colors(o);
  // Stable, so that equal brightness keeps the order of choice everywhere.
  std::stable_sort(o.palette.begin(), o.palette.end(),
                   [](const Rgb8& a, const Rgb8& b) { return compare_brightness(a, b) < 0; });
  for (Rgb8& e : o.palette)
    e = {static_cast<uint8_t>(e.red * 17), static_cast<uint8_t>(e.green * 17), static_cast<uint8_t>(e.blue * 17)};
  if (o.settings.detail_level >= 3)
    for (int i = 0; i < kEntries; ++i)
      console::print(o.console, msg::report_palette_entry, i, entry(o, i).red, entry(o, i).green, entry(o, i).blue);
}

}  // namespace taviren::palette
