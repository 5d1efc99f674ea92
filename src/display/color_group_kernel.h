// The kernel of the fast colour reduction (fast_color_lines.h), compiled
// twice from this one text: by fast_color_lines.cpp for any x86-64 (SSE2),
// and by fast_color_lines_avx2.cpp for processors with AVX2 and BMI2, where
// the compiler may use three-operand instructions and the cell's place is
// one pext. Only those two files include it.
//
// What the plain rule does per pixel x of a line, with v the sample plus the
// incoming error e >> 3 (or the sample alone when e is past the limit), S
// the colour the cell of v shows and d = v - S (or sample - S):
//   e(x + 1) = cur[x + 1] + 3d,  next[x] = 3d(x) + 2d(x - 1)  (16-bit sums).
// The error is the only thing carried from pixel to pixel, so the time of a
// line is the length of that chain times its width. Two things make it
// short here:
//  - one look-up per pixel, in a table of 3S per cell as four 16-bit lanes:
//    e(x + 1) = (cur[x + 1] + 3v) - 3S, where everything in brackets is
//    ready before the look-up returns, so one subtraction follows it; 2d is
//    3d times the inverse of 3 modulo 2^16 (0xAAAB, times 2: 0x5556), exact
//    because 16-bit sums are taken modulo 2^16 anyway;
//  - up to sixteen lines side by side, line j one pixel behind line j - 1,
//    so that as many chains run at once (sixteen run a quarter faster than
//    four). Line j at pixel p needs cur[p + 1] of its own line, which is
//    next[p + 1] of line j - 1, finished by line j - 1 at pixel p + 1 in the
//    same round: it is handed over in a register, and the lines between the
//    first and the last never touch the error lines.
// Entry cols of both error lines is never read as an incoming error (the
// last pixel's right-hand neighbour is past the line) and never cleared; it
// only collects 3d and 2d of every line's last pixel, which is summed apart.
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include <immintrin.h>

#include "display/fast_color_lines.h"

namespace taviren::display {

namespace {

inline __m128i load_slot(const Slot& s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.data())); }
inline void store_slot(Slot& s, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(s.data()), v); }

// Place r4 + 16 * g4 + 256 * b4 of the levels r, g, b in bytes 0..2 of w:
// the high nibble of every byte, packed, which is one instruction where the
// processor has BMI2 (pext).
template <bool Pext>
inline size_t place_of(uint32_t w) {
#if defined(__x86_64__)
  if constexpr (Pext) return _pext_u32(w, 0x00F0F0F0);
#endif
  // Also the SSE2 build for WebAssembly, which has no pext.
  return ((w >> 4) & 0xF) | ((w >> 8) & 0xF0) | ((w >> 12) & 0xF00);
}

// The group's lines in registers. Round t does pixel t - j of line j.
template <bool FromSample, int N, bool Pext>
struct GroupReducer {
  // Copies of the group's fields: a code is a byte store, which the
  // compiler must assume may change anything it reaches through a pointer.
  int32_t cols;
  const Slot* samples[N];
  uint8_t* codes[N];
  const CellTable& table;
  Slot* cur;   // line 0's cur; becomes the last line's cur
  Slot* next;  // the last line's next
  __m128i limit;
  __m128i twice_limit;
  __m128i error[N];      // reaching line j's next pixel
  __m128i carry[N];      // 2d of line j's pixel on the left
  __m128i below[N];      // next[p] of line j, done this round
  __m128i cols_entry[2]; // entry cols of cur and next of line 0

  // Zero in every lane where |e| <= limit: e + limit, read unsigned, is then
  // at most 2 * limit. The fourth lane is 0, within any limit.
  inline __m128i past(__m128i e) const {
    return _mm_subs_epu16(_mm_add_epi16(e, limit), twice_limit);
  }
  static inline bool none(__m128i past_lanes) {
    return _mm_movemask_epi8(_mm_cmpeq_epi16(past_lanes, _mm_setzero_si128())) == 0xFFFF;
  }

  // Edge: a round where line J may have no pixel, or its first or last one.
  // Check: the limit has not been tested for this round yet.
  template <int J, bool Edge, bool Check>
  inline void step(int32_t t) {
    const int32_t p = t - J;
    if constexpr (Edge) {
      if (p < 0 || p >= cols) return;
    }
    const __m128i s = load_slot(samples[J][p]);
    __m128i v = s;
    if constexpr (Check) {
      // Without a branch: which line of a round has an error past the limit
      // is as good as random, and a wrong guess costs more than the masking.
      const __m128i within = _mm_cmpeq_epi16(past(error[J]), _mm_setzero_si128());
      __m128i all = _mm_and_si128(within, _mm_shufflelo_epi16(within, _MM_SHUFFLE(2, 3, 0, 1)));
      all = _mm_and_si128(all, _mm_shufflelo_epi16(all, _MM_SHUFFLE(1, 0, 3, 2)));
      v = _mm_add_epi16(s, _mm_and_si128(_mm_srai_epi16(error[J], 3), all));
    } else {
      v = _mm_add_epi16(s, _mm_srai_epi16(error[J], 3));
    }
    // Saturation to unsigned bytes is the limit to 0..255.
    const __m128i levels = _mm_packus_epi16(v, v);
    const size_t place = place_of<Pext>(static_cast<uint32_t>(_mm_cvtsi128_si32(levels)));
    codes[J][p] = table.code[place];
    const __m128i shown3 = load_slot(table.shown3[place]);
    const __m128i from = FromSample ? s : _mm_unpacklo_epi8(levels, _mm_setzero_si128());
    const __m128i from3 = _mm_mullo_epi16(from, _mm_set1_epi16(3));
    __m128i right;
    if constexpr (J == 0)
      right = load_slot(cur[p + 1]);
    else
      right = below[J - 1];  // stale when p + 1 == cols, where it is not used
    const __m128i d3 = _mm_sub_epi16(from3, shown3);
    error[J] = _mm_sub_epi16(_mm_add_epi16(right, from3), shown3);
    below[J] = _mm_add_epi16(carry[J], d3);
    carry[J] = _mm_mullo_epi16(d3, _mm_set1_epi16(0x5556));
    if constexpr (J == N - 1) {
      store_slot(next[p], below[J]);
      if (!Edge || p + 1 < cols) store_slot(cur[p + 1], error[J]);
    }
    if constexpr (Edge) {
      if (p == 0) {
        if constexpr (J + 1 < N) error[J + 1] = below[J];
        if constexpr (J == N - 2) store_slot(cur[0], below[J]);
      }
      if (p == cols - 1) {
        cols_entry[J % 2] = _mm_add_epi16(cols_entry[J % 2], d3);
        cols_entry[(J + 1) % 2] = _mm_add_epi16(cols_entry[(J + 1) % 2], carry[J]);
      }
    }
  }

  template <bool Edge, bool Check, size_t... J>
  inline void round(int32_t t, std::index_sequence<J...>) {
    (step<static_cast<int>(J), Edge, Check>(t), ...);
  }

  template <size_t... J>
  inline bool none_past(std::index_sequence<J...>) const {
    return none((past(error[J]) | ...));
  }

  void run(int16_t error_limit) {
    constexpr auto lines = std::make_index_sequence<N>();
    limit = _mm_set1_epi16(error_limit);
    twice_limit = _mm_set1_epi16(static_cast<int16_t>(2 * error_limit));
    for (int j = 0; j < N; ++j) error[j] = carry[j] = below[j] = _mm_setzero_si128();
    error[0] = load_slot(cur[0]);
    const int32_t rounds = cols + N - 1;
    int32_t t = 0;
    for (; t < N && t < rounds; ++t) round<true, true>(t, lines);
    // Every line between its first and last pixel: the limit is tested for
    // all lines at once, and a round with any error past it (rare with the
    // default -e800) goes through the test line by line.
    for (; t <= cols - 2; ++t) {
      if (__builtin_expect(none_past(lines), 1))
        round<false, false>(t, lines);
      else
        round<false, true>(t, lines);
    }
    for (; t < rounds; ++t) round<true, true>(t, lines);
  }
};

void to_slots(const ErrorEntry* from, int32_t first, int32_t last, Slot* to) {
  for (int32_t x = first; x <= last; ++x) to[x] = Slot{from[x].red, from[x].green, from[x].blue, 0};
}
void from_slots(const Slot* from, int32_t count, ErrorEntry* to) {
  for (int32_t x = 0; x < count; ++x) to[x] = ErrorEntry{from[x][0], from[x][1], from[x][2]};
}
ErrorEntry entry_of(__m128i v) {
  Slot s;
  store_slot(s, v);
  return ErrorEntry{s[0], s[1], s[2]};
}

template <bool FromSample, int N, bool Pext>
void reduce_group(const ColorLineGroup& group, const CellTable& table) {
  SlotLine cur;
  SlotLine next;
  const int32_t cols = group.cols;
  to_slots(group.cur, 0, cols, cur.data());
  GroupReducer<FromSample, N, Pext> r{cols, {}, {}, table, cur.data(), next.data(), {}, {}, {}, {}, {}, {}};
  for (int j = 0; j < N; ++j) {
    r.samples[j] = group.samples[static_cast<size_t>(j)];
    r.codes[j] = group.codes[static_cast<size_t>(j)];
  }
  r.cols_entry[0] = load_slot(cur[static_cast<size_t>(cols)]);
  r.cols_entry[1] = _mm_setr_epi16(group.next[cols].red, group.next[cols].green, group.next[cols].blue, 0, 0, 0, 0, 0);
  r.run(group.error_limit);
  // After an odd number of lines the last line's cur is the first's.
  ErrorEntry* last_cur = N % 2 == 1 ? group.cur : group.next;
  ErrorEntry* last_next = N % 2 == 1 ? group.next : group.cur;
  from_slots(cur.data(), cols, last_cur);
  from_slots(next.data(), cols, last_next);
  group.cur[cols] = entry_of(r.cols_entry[0]);
  group.next[cols] = entry_of(r.cols_entry[1]);
}

// A group of 1 to 4, 8 or 16 lines has a kernel of its own; any other
// number of lines goes as consecutive groups of those sizes. Every part but
// the last has a multiple of four lines, so each starts on the group's own
// cur and next (they swap every line).
template <bool FromSample, bool Pext>
void reduce_group(const ColorLineGroup& group, const CellTable& table) {
  for (int32_t done = 0; done < group.lines;) {
    ColorLineGroup part = group;
    part.lines = group_lines(group.lines - done);
    for (size_t j = 0; j < static_cast<size_t>(part.lines); ++j) {
      part.samples[j] = group.samples[static_cast<size_t>(done) + j];
      part.codes[j] = group.codes[static_cast<size_t>(done) + j];
    }
    switch (part.lines) {
      case 1: reduce_group<FromSample, 1, Pext>(part, table); break;
      case 2: reduce_group<FromSample, 2, Pext>(part, table); break;
      case 3: reduce_group<FromSample, 3, Pext>(part, table); break;
      case 4: reduce_group<FromSample, 4, Pext>(part, table); break;
      case 8: reduce_group<FromSample, 8, Pext>(part, table); break;
      default: reduce_group<FromSample, 16, Pext>(part, table); break;
    }
    done += part.lines;
  }
}

template <bool Pext>
void reduce_any_group(const ColorLineGroup& group, const CellTable& table) {
  if (group.error_from_sample)
    reduce_group<true, Pext>(group, table);
  else
    reduce_group<false, Pext>(group, table);
}

}  // namespace
}  // namespace taviren::display
