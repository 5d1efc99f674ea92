#include "prepare/palette_search.h"

#include <cmath>
#include <vector>

#include "taviren/pair_screen.h"

namespace taviren::prepare {
namespace {

// 4-bit components, the hardware's: 16 entries x red, green, blue.
using Levels = std::array<std::array<int, 3>, 16>;

Levels levels_of(const Palette16& p) {
  Levels l{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) l[i][c] = p[i][c] / 16;
  return l;
}

Palette16 palette_of(const Levels& l) {
  Palette16 p{};
  for (size_t i = 0; i < 16; ++i)
    for (size_t c = 0; c < 3; ++c) p[i][c] = static_cast<uint8_t>(17 * l[i][c]);
  return p;
}

// About 30000 pixels: enough to tell palettes apart, few enough to draw
// hundreds of candidates in a second.
int reduction_factor(const RgbPicture& p) {
  int f = 1;
  while (static_cast<long>(p.width) * p.height / (static_cast<long>(f) * f) > 30000) ++f;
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

class Drawn {
 public:
  Drawn(const RgbPicture& picture, const Options& options) : picture_(picture), screen_(options), scorer_(picture) {}
  Seen score(const Palette16& p) {
    screen_.draw(picture_.rgb.data(), picture_.width, picture_.height, p);
    return scorer_.score(screen_.page(0).data(), screen_.page(1).data(), p);
  }
  const PairScreen& screen() const { return screen_; }

 private:
  const RgbPicture& picture_;
  PairScreen screen_;
  SeenScorer scorer_;
};

// The palette whose pair means come closest, in least squares, to the
// picture's pixels, given the pair each pixel was drawn with: for a pixel of
// colour t drawn as (a, b), ((c_a + c_b) / 2 - t)^2 summed, per channel a
// 16 x 16 linear system. A little weight keeps each entry near where it was
// (and an entry no pixel uses exactly there).
Levels fitted_to_pairs(const RgbPicture& picture, const uint8_t* page0, const uint8_t* page1, const Levels& now) {
  double m[16][16] = {};
  double v[16][3] = {};
  const size_t n = static_cast<size_t>(picture.width) * picture.height;
  for (size_t k = 0; k < n; ++k) {
    const int a = page0[k], b = page1[k];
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
// each candidate no more flickering than `flicker_limit`. Returns every
// palette taken, in order (empty when none was better than the start).
std::vector<Levels> descend(Drawn& drawn, const RgbPicture& small, Levels current, double flicker_share,
                            int& evaluations, const std::atomic<bool>& stop) {
  const auto evaluate = [&](const Levels& l) {
    ++evaluations;
    return drawn.score(palette_of(l));
  };
  std::vector<Levels> path;
  Seen now = evaluate(current);
  const double flicker_limit = now.flicker * flicker_share;
  const auto better = [&](const Seen& s) { return s.psnr > now.psnr + 1e-9 && s.flicker <= flicker_limit + 1e-9; };
  const auto take = [&](const Levels& l, const Seen& s) {
    current = l;
    now = s;
    path.push_back(l);
  };
  // Each fit changes the pairs the display chooses, so it is fitted again.
  for (int round = 0; round < 6 && evaluations < kSearchEvaluations && !stop.load(); ++round) {
    drawn.score(palette_of(current));
    const Levels fitted = fitted_to_pairs(small, drawn.screen().page(0).data(), drawn.screen().page(1).data(), current);
    if (fitted == current) break;
    const Seen s = evaluate(fitted);
    if (!better(s)) break;
    take(fitted, s);
  }
  bool moved = true;
  while (moved && evaluations < kSearchEvaluations && !stop.load()) {
    moved = false;
    for (size_t i = 0; i < 16 && evaluations < kSearchEvaluations; ++i) {
      for (size_t c = 0; c < 3 && evaluations < kSearchEvaluations; ++c) {
        for (const int step : {1, -1}) {
          const int level = current[i][c] + step;
          if (level < 0 || level > 15) continue;
          Levels candidate = current;
          candidate[i][c] = level;
          const Seen s = evaluate(candidate);
          if (better(s)) {
            take(candidate, s);
            moved = true;
            break;
          }
        }
      }
    }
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
Settled settle(Drawn& full, const std::vector<Levels>& path, const Seen& bound, const std::atomic<bool>& stop) {
  Settled out;
  if (path.empty()) return out;
  const auto acceptable = [&](const Seen& s) { return s.psnr > bound.psnr && s.flicker <= bound.flicker; };
  const auto consider = [&](const Levels& l, const Seen& s) {
    if (acceptable(s) && (!out.found || s.psnr > out.seen.psnr)) out = {l, s, true};
  };
  Levels last = path.back();
  Seen last_seen = full.score(palette_of(last));
  consider(last, last_seen);
  for (size_t back = 2, probe = 1; probe < kFullSizeProbes && back <= path.size() && !out.found; ++probe, back *= 2) {
    const Levels& l = path[path.size() - back];
    consider(l, full.score(palette_of(l)));
  }
  int repairs = 0;
  bool lowered = true;
  while (!acceptable(last_seen) && last_seen.psnr > bound.psnr && lowered && repairs < kRepairEvaluations &&
         !stop.load()) {
    lowered = false;
    for (size_t i = 0; i < 16 && !lowered && repairs < kRepairEvaluations; ++i) {
      for (size_t c = 0; c < 3 && !lowered && repairs < kRepairEvaluations; ++c) {
        for (const int step : {1, -1}) {
          const int level = last[i][c] + step;
          if (level < 0 || level > 15) continue;
          Levels candidate = last;
          candidate[i][c] = level;
          ++repairs;
          const Seen s = full.score(palette_of(candidate));
          if (s.flicker < last_seen.flicker && s.psnr > bound.psnr) {
            last = candidate;
            last_seen = s;
            lowered = true;
            break;
          }
        }
      }
    }
  }
  consider(last, last_seen);
  return out;
}

}  // namespace

SearchResult search_palette(const RgbPicture& picture, const std::array<Palette16, 6>& builtins,
                            const Options& options, const std::atomic<bool>& stop) {
  SearchResult result;
  // A picture larger than the screen is judged whole, on a copy reduced to
  // fit it: the screen shows only a part of it at a time.
  int fit = 1;
  while ((picture.width + fit - 1) / fit > 640 || (picture.height + fit - 1) / fit > 400) ++fit;
  const RgbPicture fitted = fit > 1 ? reduced(picture, fit) : RgbPicture{};
  const RgbPicture& judged = fit > 1 ? fitted : picture;
  Drawn full(judged, options);
  std::array<Seen, 6> builtin_seen;
  size_t best = 0;
  for (size_t k = 0; k < 6; ++k) {
    builtin_seen[k] = full.score(builtins[k]);
    if (builtin_seen[k].psnr > builtin_seen[best].psnr) best = k;
  }
  result.best_routine = static_cast<int>(best) + 1;
  result.best_builtin = builtin_seen[best];
  result.palette = builtins[best];
  result.seen = builtin_seen[best];

  const RgbPicture small = reduced(judged, reduction_factor(judged));
  Drawn drawn(small, options);
  for (const double share : kFlickerMargins) {
    int used = 0;
    const std::vector<Levels> path = descend(drawn, small, levels_of(builtins[best]), share, used, stop);
    result.evaluations += used;
    if (stop.load()) break;
    const Settled settled = settle(full, path, result.best_builtin, stop);
    if (settled.found && settled.seen.psnr > result.seen.psnr) {
      result.palette = palette_of(settled.levels);
      result.seen = settled.seen;
    }
  }
  result.stopped = stop.load();
  return result;
}

}  // namespace taviren::prepare
