#include "palette/palette_search.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "palette/search_workers.h"

namespace taviren::palette {
namespace {

// 4-bit components, the hardware's: 16 entries x red, green, blue.
using Levels = std::array<std::array<int, 3>, 16>;

Levels levels_of(const Palette& p) {
  Levels l{};
  for (size_t i = 0; i < 16; ++i) l[i] = {p[i].red / 16, p[i].green / 16, p[i].blue / 16};
  return l;
}

Palette palette_of(const Levels& l) {
  Palette p{};
  for (size_t i = 0; i < 16; ++i)
    p[i] = Rgb8{static_cast<uint8_t>(17 * l[i][0]), static_cast<uint8_t>(17 * l[i][1]), static_cast<uint8_t>(17 * l[i][2])};
  return p;
}

// About 30000 pixels: enough to tell palettes apart, few enough to draw
// hundreds of candidates in a second.
int32_t reduction_factor(const display::RgbPicture& p) {
  int32_t f = 1;
  while (static_cast<int64_t>(p.width) * p.height / (static_cast<int64_t>(f) * f) > 30000) ++f;
  return f;
}

// The shares of the best routine's flicker that candidates may have on the
// reduced copy, one descent each: the full-size picture flickers a little
// differently from its reduced copy, and it is the full size that counts,
// so a descent a little below the bound often ends better there than one
// right at it, and sometimes the other way round.
constexpr double kFlickerMargins[] = {1.0, 0.985};
// Palettes of the path tried at full size before the best routine's stays.
constexpr int kFullSizeProbes = 6;
// Candidates drawn at full size to bring the flicker down.
constexpr int kRepairEvaluations = 200;

// One thread's drawing of candidates on one picture: its tables, error lines
// and codes.
class Drawn {
 public:
  Drawn(const ScoredPicture& picture, const display::PairCodeRule& rule, const display::DisplayKernels& kernels)
      : picture_(picture), rule_(rule), kernels_(kernels),
        codes_(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height)) {}
  Seen score(const Palette& p) {
    draw(p);
    return score_pairs(picture_, codes_.data(), p, work_);
  }
  void draw(const Palette& p) {
    display::make_pair_code_tables(p, rule_, kernels_, *tables_);
    lines_ = ErrorLines{};
    display::draw_pair_codes(*tables_, rule_, kernels_, picture_.samples.data(), picture_.width, picture_.height, lines_,
                             codes_.data());
  }
  const std::vector<uint8_t>& codes() const { return codes_; }

 private:
  const ScoredPicture& picture_;
  display::PairCodeRule rule_;
  const display::DisplayKernels& kernels_;
  std::unique_ptr<display::PairCodeTables> tables_ = std::make_unique<display::PairCodeTables>();
  ErrorLines lines_{};
  std::vector<uint8_t> codes_;
  ScoreWork work_;
};

// Every thread's Drawn of one picture, and the batches they draw.
class Drawers {
 public:
  Drawers(SearchWorkers& workers, const ScoredPicture& picture, const display::PairCodeRule& rule,
          const display::DisplayKernels& kernels)
      : workers_(workers) {
    for (int w = 0; w < workers.count(); ++w) drawn_.push_back(std::make_unique<Drawn>(picture, rule, kernels));
  }
  int batch() const { return workers_.count(); }
  // The caller's own thread's, for what is drawn one at a time.
  Drawn& own() { return *drawn_[0]; }
  Seen score(const Levels& l) { return own().score(palette_of(l)); }
  std::vector<Seen> score_all(const std::vector<Levels>& candidates) {
    std::vector<Seen> seen(candidates.size());
    workers_.run(candidates.size(), [&](size_t k, int w) { seen[k] = drawn_[static_cast<size_t>(w)]->score(palette_of(candidates[k])); });
    return seen;
  }
  std::vector<Seen> score_all(const std::array<Palette, 6>& palettes) {
    std::vector<Seen> seen(palettes.size());
    workers_.run(palettes.size(), [&](size_t k, int w) { seen[k] = drawn_[static_cast<size_t>(w)]->score(palettes[k]); });
    return seen;
  }

 private:
  SearchWorkers& workers_;
  std::vector<std::unique_ptr<Drawn>> drawn_;
};

// Where a walk over single moves stands: entry i, component c, and the next
// of its two steps (+1, then -1); and whether this sweep took a move.
struct Walk {
  size_t i = 0;
  size_t c = 0;
  int step = 0;
  bool moved = false;
};

// The candidate that comes next in a walk from `current`, as the walk goes
// when every candidate before it is refused; nothing when the walk ends.
// `spent` is what the walk has drawn before it, `budget` what it may: the
// budget is asked before each component, not between its two steps. A
// sweep that took a move is followed by another (`again`); one that took
// none ends the walk.
std::optional<Levels> next_move(Walk& w, const Levels& current, int spent, int budget, bool again) {
  for (;;) {
    if (w.i == 16) {
      if (!again || !w.moved) return std::nullopt;
      w = Walk{};
    }
    if (w.step == 2) {
      w.step = 0;
      if (++w.c == 3) {
        w.c = 0;
        ++w.i;
      }
      continue;
    }
    if (w.step == 0 && spent >= budget) return std::nullopt;
    const int delta = w.step == 0 ? 1 : -1;
    ++w.step;
    const int level = current[w.i][w.c] + delta;
    if (level < 0 || level > 15) continue;
    Levels candidate = current;
    candidate[w.i][w.c] = level;
    return candidate;
  }
}

struct Taken {
  Levels levels;
  Seen seen;
};

// The first candidate of the walk that `takes` accepts, drawn a batch at a
// time; `spent` counts every candidate before it and itself, as drawing them
// one by one would, and those drawn after it in its batch are not counted.
// The walk is left just after the candidate taken (or at its end).
template <typename Takes>
std::optional<Taken> first_taken(Drawers& drawers, Walk& walk, const Levels& current, int& spent, int budget,
                                 bool again, Takes takes, const std::atomic<bool>* stop) {
  for (;;) {
    std::vector<Levels> batch;
    std::vector<Walk> after;
    Walk ahead = walk;
    while (batch.size() < static_cast<size_t>(drawers.batch())) {
      std::optional<Levels> next = next_move(ahead, current, spent + static_cast<int>(batch.size()), budget, again);
      if (!next) break;
      batch.push_back(*next);
      after.push_back(ahead);
    }
    if (batch.empty()) {
      walk = ahead;
      return std::nullopt;
    }
    const std::vector<Seen> seen = drawers.score_all(batch);
    for (size_t k = 0; k < batch.size(); ++k) {
      ++spent;
      if (takes(seen[k])) {
        walk = after[k];
        return Taken{batch[k], seen[k]};
      }
    }
    walk = ahead;
    if (stop != nullptr && stop->load()) return std::nullopt;
  }
}

bool stopped(const std::atomic<bool>* stop) { return stop != nullptr && stop->load(); }

// The palette whose pair means come closest, in least squares, to the
// picture's pixels, given the pair each pixel was drawn with: for a pixel of
// colour t drawn as (a, b), ((c_a + c_b) / 2 - t)^2 summed, per channel a
// 16 x 16 linear system. A little weight keeps each entry near where it was
// (and an entry no pixel uses exactly there).
Levels fitted_to_pairs(const display::RgbPicture& picture, const std::vector<uint8_t>& codes, const Levels& now) {
  double m[16][16] = {};
  double v[16][3] = {};
  const size_t n = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  for (size_t k = 0; k < n; ++k) {
    const int a = codes[k] >> 4, b = codes[k] & 15;
    const uint8_t* t = &picture.rgb[3 * k];
    if (a == b) {
      m[a][a] += 1;
      for (int c = 0; c < 3; ++c) v[a][c] += t[c];
    } else {
      m[a][a] += 0.25;
      m[b][b] += 0.25;
      m[a][b] += 0.25;
      m[b][a] += 0.25;
      for (int c = 0; c < 3; ++c) {
        v[a][c] += t[c] / 2.0;
        v[b][c] += t[c] / 2.0;
      }
    }
  }
  const double keep = 1.0 + static_cast<double>(n) / 4000.0;
  for (int i = 0; i < 16; ++i) {
    m[i][i] += keep;
    for (int c = 0; c < 3; ++c) v[i][c] += keep * 17.0 * now[static_cast<size_t>(i)][static_cast<size_t>(c)];
  }
  // Gaussian elimination with partial pivoting; the system is symmetric
  // and, with the weight, positive definite.
  for (int col = 0; col < 16; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 16; ++r)
      if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
    for (int k = 0; k < 16; ++k) std::swap(m[col][k], m[pivot][k]);
    for (int c = 0; c < 3; ++c) std::swap(v[col][c], v[pivot][c]);
    for (int r = col + 1; r < 16; ++r) {
      const double f = m[r][col] / m[col][col];
      for (int k = col; k < 16; ++k) m[r][k] -= f * m[col][k];
      for (int c = 0; c < 3; ++c) v[r][c] -= f * v[col][c];
    }
  }
  double x[16][3];
  for (int r = 15; r >= 0; --r) {
    for (int c = 0; c < 3; ++c) {
      double s = v[r][c];
      for (int k = r + 1; k < 16; ++k) s -= m[r][k] * x[k][c];
      x[r][c] = s / m[r][r];
    }
  }
  Levels out{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) {
      const long level = std::lround(x[i][c] / 17.0);
      out[i][c] = static_cast<int>(level < 0 ? 0 : level > 15 ? 15 : level);
    }
  return out;
}

// One descent on the reduced copy from a palette: fitted to its pairs while
// that helps, then single components one level up or down while any helps,
// each candidate no more flickering than the start's flicker times
// `flicker_share`. Returns every palette taken, in order (empty when none
// was better than the start).
std::vector<Levels> descend(Drawers& drawers, const display::RgbPicture& small, Levels current, double flicker_share,
                            int& evaluations, const std::atomic<bool>* stop) {
  std::vector<Levels> path;
  ++evaluations;
  Seen now = drawers.score(current);
  const double flicker_limit = now.flicker * flicker_share;
  const auto better = [&](const Seen& s) { return s.psnr > now.psnr + 1e-9 && s.flicker <= flicker_limit + 1e-9; };
  const auto take = [&](const Levels& l, const Seen& s) {
    current = l;
    now = s;
    path.push_back(l);
  };
  // Each fit changes the pairs the display chooses, so it is fitted again.
  for (int round = 0; round < 6 && evaluations < kSearchEvaluations && !stopped(stop); ++round) {
    drawers.own().draw(palette_of(current));
    const Levels fitted = fitted_to_pairs(small, drawers.own().codes(), current);
    if (fitted == current) break;
    ++evaluations;
    const Seen s = drawers.score(fitted);
    if (!better(s)) break;
    take(fitted, s);
  }
  Walk walk;
  if (evaluations >= kSearchEvaluations || stopped(stop)) return path;
  while (std::optional<Taken> t =
             first_taken(drawers, walk, current, evaluations, kSearchEvaluations, true, better, stop)) {
    take(t->levels, t->seen);
    walk.moved = true;
    walk.step = 2;  // on to the next component
    if (stopped(stop)) break;
  }
  return path;
}

struct Settled {
  Levels levels{};
  Seen seen;
  bool found = false;
};

// The best palette of a descent's path that, at full size, is seen better
// than the best routine's palette without flickering more: a few probes
// from the end of the path back, each further back; and the end itself
// after single moves at full size that lower its flicker while it stays
// seen better, until it flickers no more than the routine's palette.
Settled settle(Drawers& full, const std::vector<Levels>& path, const Seen& bound, const std::atomic<bool>* stop) {
  Settled out;
  if (path.empty()) return out;
  const auto acceptable = [&](const Seen& s) { return s.psnr > bound.psnr && s.flicker <= bound.flicker; };
  const auto consider = [&](const Levels& l, const Seen& s) {
    if (acceptable(s) && (!out.found || s.psnr > out.seen.psnr)) out = {l, s, true};
  };
  Levels last = path.back();
  // The end and the probes back from it, each further back, a batch at a
  // time; taken in order, the probes only until one is acceptable.
  std::vector<Levels> probes{last};
  for (size_t back = 2, probe = 1; probe < kFullSizeProbes && back <= path.size(); ++probe, back *= 2)
    probes.push_back(path[path.size() - back]);
  Seen last_seen;
  for (size_t first = 0; first < probes.size() && !out.found;) {
    const size_t end = std::min(probes.size(), first + static_cast<size_t>(full.batch()));
    const std::vector<Seen> probed = full.score_all(std::vector<Levels>(probes.begin() + static_cast<long>(first), probes.begin() + static_cast<long>(end)));
    for (size_t k = first; k < end && (k == 0 || !out.found); ++k) {
      if (k == 0) last_seen = probed[0];
      consider(probes[k], probed[k - first]);
    }
    first = end;
  }
  int repairs = 0;
  while (!acceptable(last_seen) && last_seen.psnr > bound.psnr && repairs < kRepairEvaluations && !stopped(stop)) {
    Walk walk;
    const auto lowers = [&](const Seen& s) { return s.flicker < last_seen.flicker && s.psnr > bound.psnr; };
    const std::optional<Taken> t = first_taken(full, walk, last, repairs, kRepairEvaluations, false, lowers, stop);
    if (!t) break;
    last = t->levels;
    last_seen = t->seen;
  }
  consider(last, last_seen);
  return out;
}

}  // namespace

Seen seen_of(const display::RgbPicture& picture, const Palette& palette, const display::PairCodeRule& rule,
             const display::DisplayKernels& kernels) {
  const ScoredPicture scored = scored_picture(picture);
  Drawn drawn(scored, rule, kernels);
  return drawn.score(palette);
}

SearchResult search_palette(const SearchInput& in) {
  SearchResult result;
  SearchWorkers workers(in.threads);
  const ScoredPicture judged = scored_picture(in.picture);
  Drawers full(workers, judged, in.rule, in.kernels);
  const std::vector<Seen> routine_seen = full.score_all(in.routines);
  const int chosen = in.chosen_routine >= 1 && in.chosen_routine <= 6 ? in.chosen_routine : 1;
  size_t best = static_cast<size_t>(chosen - 1);
  for (size_t k = 0; k < 6; ++k) {
    result.routines[k] = routine_seen[k];
    if (routine_seen[k].psnr > routine_seen[best].psnr) best = k;
  }
  result.best_routine = static_cast<int>(best) + 1;
  result.palette = in.routines[best];
  result.seen = routine_seen[best];

  const display::RgbPicture small = display::reduced(in.picture, reduction_factor(in.picture));
  const ScoredPicture scored_small = scored_picture(small);
  Drawers drawers(workers, scored_small, in.rule, in.kernels);
  for (const double share : kFlickerMargins) {
    int used = 0;
    const std::vector<Levels> path = descend(drawers, small, levels_of(in.routines[best]), share, used, in.stop);
    result.evaluations += used;
    if (stopped(in.stop)) break;
    const Settled settled = settle(full, path, routine_seen[best], in.stop);
    if (settled.found && settled.seen.psnr > result.seen.psnr) {
      result.palette = palette_of(settled.levels);
      result.seen = settled.seen;
    }
  }
  result.stopped = stopped(in.stop);
  return result;
}

}  // namespace taviren::palette
