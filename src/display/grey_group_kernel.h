// The kernel of the fast grey reduction (fast_grey_lines.h), one text for
// two builds: fast_grey_lines.cpp runs it with eight lines a register
// (SSE2), fast_grey_lines_avx2.cpp with sixteen (AVX2). Only those two
// files include it.
//
// What the plain rule does per pixel x of a line, with e the error that
// reaches x and s the sample:
//   v = s + (e >> 3) limited to 0..255, a = (v + 8) / 17, b = (v + 16) / 17,
//   shown S = 17 * (a + b) / 2, d = v - S (or s - S),
//   e(x + 1) = cur[x + 1] + 3d,  next[x] = 3d(x) + 2d(x - 1)  (16-bit sums).
// The error is all a pixel hands to the next, so a line is a chain of
// dependent steps as long as it is wide. Here lane j of a register holds
// line j, two pixels behind line j - 1: line j at pixel p needs
// cur[p + 1] of its own line, which is next[p + 1] of line j - 1, finished
// by line j - 1 at pixel p + 1 one round earlier, so one shift of the
// previous round's `below` register hands every line what it needs, off
// the chain. Round t does pixel t - 2j of line j; a lane outside its line's
// pixels takes no error (d = 0), which also hands the incoming error down to
// a line that has not started yet.
//
// The pair needs no division: c = a + b = (2v + 16) / 17, which is
// (v + 8) * 7711 >> 16 for every level (checked below), a = c >> 1,
// b = (c + 1) >> 1 and S = 8c + (c >> 1).
//
// Afterwards the error lines are rebuilt from what the rounds left: the
// last line's cur and next from its lane, and entry cols of both, which no
// pixel reads, from the 2d and 3d that every line's last pixel adds to it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include <emmintrin.h>

#include "common/fixed16.h"
#include "display/display_model.h"
#include "display/fast_grey_lines.h"

namespace taviren::display {

// The kernel built for AVX2 (fast_grey_lines_avx2.cpp).

namespace {

constexpr bool pair_sum_by_product_is_exact() {
  for (int v = 0; v < 256; ++v)
    if (((v + 8) * 7711) >> 16 != (v + 8) / 17 + (v + 16) / 17) return false;
  return true;
}
static_assert(pair_sum_by_product_is_exact());

// Lines start 2 pixels apart, so the last of 16 starts 30 rounds late.
constexpr int kGreyPad = 32;
constexpr int kGreyRounds = (kScreenWidth + 2 * (kMaxGreyGroupLines - 1) + 1 + 7) & ~7;
constexpr int kGreyRowBytes = kGreyPad + kGreyRounds + 8;

// Eight lanes of 16 bits: the SSE2 build.
struct GreyLanes8 {
  using Reg = __m128i;
  static constexpr int kLanes = 8;
  static Reg zero() { return _mm_setzero_si128(); }
  static Reg set1(int v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
  static Reg load(const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
  static Reg load_bytes(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
  }
  static void store(int16_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
  static void store_bytes(uint8_t* p, Reg v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v)); }
  static Reg add(Reg a, Reg b) { return _mm_add_epi16(a, b); }
  static Reg sub(Reg a, Reg b) { return _mm_sub_epi16(a, b); }
  static Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
  static Reg or_(Reg a, Reg b) { return _mm_or_si128(a, b); }
  static Reg max(Reg a, Reg b) { return _mm_max_epi16(a, b); }
  static Reg min(Reg a, Reg b) { return _mm_min_epi16(a, b); }
  static Reg greater(Reg a, Reg b) { return _mm_cmpgt_epi16(a, b); }
  static Reg mulhi_unsigned(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
  template <int N> static Reg shift_right_arithmetic(Reg a) { return _mm_srai_epi16(a, N); }
  template <int N> static Reg shift_right(Reg a) { return _mm_srli_epi16(a, N); }
  template <int N> static Reg shift_left(Reg a) { return _mm_slli_epi16(a, N); }
  // Lane j takes lane j - 1; lane 0 takes 0.
  static Reg to_next_lane(Reg a) { return _mm_slli_si128(a, 2); }
  static Reg in_lane_0(int16_t v) { return _mm_cvtsi32_si128(static_cast<uint16_t>(v)); }
};

// Eight rows of eight bytes turned into eight columns: out[k][i] = in[i][k].
inline void transpose_8x8(const std::array<const uint8_t*, 8>& in, const std::array<uint8_t*, 8>& out) {
  const auto row = [&in](size_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in[i])); };
  const __m128i a0 = _mm_unpacklo_epi8(row(0), row(1));
  const __m128i a1 = _mm_unpacklo_epi8(row(2), row(3));
  const __m128i a2 = _mm_unpacklo_epi8(row(4), row(5));
  const __m128i a3 = _mm_unpacklo_epi8(row(6), row(7));
  const __m128i b0 = _mm_unpacklo_epi16(a0, a1);
  const __m128i b1 = _mm_unpackhi_epi16(a0, a1);
  const __m128i b2 = _mm_unpacklo_epi16(a2, a3);
  const __m128i b3 = _mm_unpackhi_epi16(a2, a3);
  const __m128i columns[4] = {_mm_unpacklo_epi32(b0, b2), _mm_unpackhi_epi32(b0, b2), _mm_unpacklo_epi32(b1, b3),
                              _mm_unpackhi_epi32(b1, b3)};
  for (size_t k = 0; k < 4; ++k) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k]), columns[k]);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out[2 * k + 1]), _mm_srli_si128(columns[k], 8));
  }
}

template <class V>
struct GreyWork {
  static constexpr int kLanes = V::kLanes;
  // Line j's samples and codes from byte kGreyPad on, zeros around them.
  alignas(32) std::array<std::array<uint8_t, kGreyRowBytes>, kLanes> samples;
  alignas(32) std::array<std::array<uint8_t, kGreyRowBytes>, kLanes> codes;
  // Per round t, lane j: line j at pixel t - 2j.
  alignas(32) std::array<std::array<uint8_t, kLanes>, kGreyRounds> skewed_samples;
  alignas(32) std::array<std::array<uint8_t, kLanes>, kGreyRounds> skewed_codes;
  alignas(32) std::array<std::array<int16_t, kLanes>, kGreyRounds> errors;  // reaching the line's next pixel
  alignas(32) std::array<std::array<int16_t, kLanes>, kGreyRounds> belows;  // next[p], finished this round
  std::array<int16_t, kGreyRounds + 1> first_cur;                           // cur[x] of line 0, 0 past cols
  alignas(32) std::array<int16_t, kLanes> stagger;                          // 2j
  alignas(32) std::array<int16_t, kLanes> line_cols;                        // cols, or 0 for lanes past n
};

template <class V, bool FromSample>
void run_rounds(GreyWork<V>& w, int32_t rounds) {
  const auto stagger = V::load(w.stagger.data());
  const auto line_cols = V::load(w.line_cols.data());
  const auto before_line = V::set1(-1);
  const auto eight = V::set1(8);
  const auto top = V::set1(255 + 8);
  const auto seventeenth = V::set1(7711);
  const auto one = V::set1(1);
  auto error = V::in_lane_0(w.first_cur[0]);
  auto carry = V::zero();
  auto below = V::zero();
  auto p = V::sub(V::zero(), stagger);  // the pixel of every line this round
  for (int32_t t = 0; t < rounds; ++t) {
    const auto tu = static_cast<size_t>(t);
    const auto s = V::load_bytes(w.skewed_samples[tu].data());
    const auto active = V::and_(V::greater(p, before_line), V::greater(line_cols, p));
    // u = v + 8, limited to 8..263.
    const auto u = V::min(V::max(V::add(V::add(s, eight), V::template shift_right_arithmetic<3>(error)), eight), top);
    const auto c = V::mulhi_unsigned(u, seventeenth);
    const auto shown = V::add(V::template shift_left<3>(c), V::template shift_right<1>(c));
    const auto from = FromSample ? s : V::sub(u, eight);
    const auto d = V::and_(V::sub(from, shown), active);
    const auto d2 = V::add(d, d);
    const auto d3 = V::add(d2, d);
    const auto right = V::or_(V::to_next_lane(below), V::in_lane_0(w.first_cur[tu + 1]));
    error = V::add(right, d3);
    below = V::add(carry, d3);
    carry = d2;
    V::store(w.errors[tu].data(), error);
    V::store(w.belows[tu].data(), below);
    const auto code = V::or_(V::template shift_left<4>(V::template shift_right<1>(V::add(c, one))),
                             V::template shift_right<1>(c));
    V::store_bytes(w.skewed_codes[tu].data(), code);
    p = V::add(p, one);
  }
}

// n lines (1..kLanes) from samples[0..n - 1], the first reading cur.
template <class V>
void reduce_grey_lanes(const GreyLineGroup& group, size_t first, int32_t n, ErrorEntry* cur, ErrorEntry* next,
                       GreyWork<V>& w) {
  constexpr int kLanes = V::kLanes;
  const int32_t cols = group.cols;
  const auto ucols = static_cast<size_t>(cols);
  for (size_t j = 0; j < kLanes; ++j) {
    auto& row = w.samples[j];
    if (static_cast<int32_t>(j) < n) {
      std::memset(row.data(), 0, kGreyPad);
      std::memcpy(row.data() + kGreyPad, group.samples[first + j], ucols);
      std::memset(row.data() + kGreyPad + ucols, 0, row.size() - kGreyPad - ucols);
    } else {
      row.fill(0);
    }
    w.stagger[j] = static_cast<int16_t>(2 * j);
    w.line_cols[j] = static_cast<int16_t>(static_cast<int32_t>(j) < n ? cols : 0);
  }
  for (size_t x = 0; x < w.first_cur.size(); ++x) w.first_cur[x] = x <= ucols ? cur[x].red : 0;

  const int32_t rounds = (cols + 2 * (n - 1) + 1 + 7) & ~7;
  for (size_t block = 0; block < kLanes; block += 8) {
    for (int32_t t0 = 0; t0 < rounds; t0 += 8) {
      std::array<const uint8_t*, 8> in;
      std::array<uint8_t*, 8> out;
      for (size_t i = 0; i < 8; ++i) {
        const auto j = block + i;
        in[i] = w.samples[j].data() + kGreyPad + t0 - static_cast<int32_t>(2 * j);
        out[i] = w.skewed_samples[static_cast<size_t>(t0) + i].data() + block;
      }
      transpose_8x8(in, out);
    }
  }

  if (group.error_from_sample)
    run_rounds<V, true>(w, rounds);
  else
    run_rounds<V, false>(w, rounds);

  for (size_t block = 0; block < kLanes && static_cast<int32_t>(block) < n; block += 8) {
    for (int32_t t0 = 0; t0 < rounds; t0 += 8) {
      std::array<const uint8_t*, 8> in;
      std::array<uint8_t*, 8> out;
      for (size_t i = 0; i < 8; ++i) {
        const auto j = block + i;
        in[i] = w.skewed_codes[static_cast<size_t>(t0) + i].data() + block;
        out[i] = w.codes[j].data() + kGreyPad + t0 - static_cast<int32_t>(2 * j);
      }
      transpose_8x8(in, out);
    }
  }
  for (size_t j = 0; static_cast<int32_t>(j) < n; ++j)
    std::memcpy(group.codes[first + j], w.codes[j].data() + kGreyPad, ucols);

  // Line j reads cur when j is even and next when j is odd.
  const auto last = static_cast<size_t>(n - 1);
  ErrorEntry* last_cur = last % 2 == 0 ? cur : next;
  ErrorEntry* last_next = last % 2 == 0 ? next : cur;
  for (size_t x = 0; x < ucols; ++x) last_next[x].red = w.belows[x + 2 * last][last];
  // Entry 0 of a later line's cur is next[0] of the line above; line 0's
  // is its own.
  for (size_t x = last == 0 ? 1 : 0; x < ucols; ++x) last_cur[x].red = w.errors[x + 2 * last - 1][last];
  int16_t to_cur = cur[ucols].red;
  int16_t to_next = next[ucols].red;
  for (size_t j = 0; j <= last; ++j) {
    // The round after line j's last pixel: below holds 2d of that pixel.
    const int16_t d2 = w.belows[ucols + 2 * j][j];
    const auto d3 = fixed16::wrap(d2 + (d2 >> 1));
    to_cur = fixed16::wrap(to_cur + (j % 2 == 0 ? d3 : d2));
    to_next = fixed16::wrap(to_next + (j % 2 == 0 ? d2 : d3));
  }
  cur[ucols].red = to_cur;
  next[ucols].red = to_next;
}

// The group in runs of kLanes lines; a run after one with an odd number of
// lines starts on the other error line.
template <class V>
void reduce_grey_group(const GreyLineGroup& group) {
  GreyWork<V> w;
  ErrorEntry* cur = group.cur;
  ErrorEntry* next = group.next;
  for (int32_t first = 0; first < group.lines; first += V::kLanes) {
    const int32_t n = group.lines - first < V::kLanes ? group.lines - first : V::kLanes;
    reduce_grey_lanes<V>(group, static_cast<size_t>(first), n, cur, next, w);
    if (n % 2 == 1) std::swap(cur, next);
  }
}

}  // namespace
}  // namespace taviren::display
