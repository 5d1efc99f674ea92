// Colour strips onto both pages, full and half size: every pixel becomes the
// usable pair nearest to its colour plus the error that reached it, and the
// rest of the error goes on to the neighbours, unless the incoming error is
// past the limit (-e), which stops it from piling up into streaks.
//
// Two ways to the same bytes: the plain one follows the rule pixel by pixel
// and packs each pixel's bits as it goes; the fast one (the default, see
// decode::set_fast_paths) reduces two lines at a time with one look-up per
// pixel and the three components in one vector register, then packs and
// writes each line with the same calls, so that the pixel-to-pixel chain
// carries nothing but the error.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "display/line_writer.h"
#include "display/strip_output.h"
#include "jpeg/decode/fast_paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taviren::display {
namespace {

struct ColorRule {
  int16_t error_limit;       // -e: a larger incoming error in any component is dropped
  bool error_from_sample;    // -s other than 0: the error is measured from the sample
};

ColorRule color_rule() {
  return ColorRule{g.settings.error_limit, g.settings.reduction_algorithm != 0};
}

void clear_next_errors(ErrorEntry* next, int32_t cols) {
  for (int32_t x = 0; x < cols; ++x) next[x] = ErrorEntry{0, 0, 0};
}

// One pixel (r, g, b) at column x of the line; `in` is the error that reached
// it (entry x of the current line), and leaves as the error reaching x + 1.
// Example, with only pure greys usable and -e800: the grey 100 with an
// incoming error of (801, 80, 80) takes no error at all, as red is past the
// limit; it looks up cell (6, 6, 6), shows grey 102 and diffuses its own
// error 100 - 102 = -2 in all three components. With a red error of 800 it
// would take (+100, +10, +10) and look up (200, 110, 110).
inline uint32_t reduce_color(int32_t r, int32_t gr, int32_t b, const OutputLine& line, int32_t x, ColorRule rule,
                             ErrorEntry& in) {
  int32_t vr = r;
  int32_t vg = gr;
  int32_t vb = b;
  if (std::abs(in.red) <= rule.error_limit && std::abs(in.green) <= rule.error_limit &&
      std::abs(in.blue) <= rule.error_limit) {
    vr = limit_to_level(r + (in.red >> 3));
    vg = limit_to_level(gr + (in.green >> 3));
    vb = limit_to_level(b + (in.blue >> 3));
  }
  const auto cell = static_cast<size_t>((vr >> 4) * 256 + (vg >> 4) * 16 + (vb >> 4));
  const auto code = static_cast<uint32_t>(g.pair_lookup[cell]) & 0xFF;
  const Rgb8& shown = g.mixed_colors[code];
  const int32_t dr = (rule.error_from_sample ? r : vr) - shown.red;
  const int32_t dg = (rule.error_from_sample ? gr : vg) - shown.green;
  const int32_t db = (rule.error_from_sample ? b : vb) - shown.blue;
  ErrorEntry& right = line.cur[x + 1];
  ErrorEntry& below = line.next[x];
  ErrorEntry& below_right = line.next[x + 1];
  in.red = diffuse(right.red, below.red, below_right.red, dr);
  in.green = diffuse(right.green, below.green, below_right.green, dg);
  in.blue = diffuse(right.blue, below.blue, below_right.blue, db);
  return code;
}

#if defined(__SSE2__)

// The fast path's per-picture tables: for every cell of the colour grid the
// pair code of the cell, and the colour that pair shows as the bytes red,
// green, blue, 0 of a word, so that a pixel needs one round of look-ups
// where the rule's two tables need two dependent ones. They are a function
// of those two tables only: the copies kept beside them are compared (9 KB,
// once per pair of lines) and the tables rebuilt when they differ, so they
// cannot go stale whatever calls come.
struct ShownCells {
  std::array<uint32_t, 4096> shown;
  std::array<uint8_t, 4096> code;
  ColorPairLookup pairs;
  MixedColorTable mixed;
  bool built;
};

ShownCells shown_cells_cache;

const ShownCells& shown_cells() {
  ShownCells& c = shown_cells_cache;
  if (!c.built || std::memcmp(c.pairs.data(), g.pair_lookup.data(), sizeof c.pairs) != 0 ||
      std::memcmp(c.mixed.data(), g.mixed_colors.data(), sizeof c.mixed) != 0) {
    c.pairs = g.pair_lookup;
    c.mixed = g.mixed_colors;
    for (size_t cell = 0; cell < c.code.size(); ++cell) {
      const auto code = static_cast<uint32_t>(c.pairs[cell]) & 0xFF;
      const Rgb8& m = c.mixed[code];
      c.shown[cell] = static_cast<uint32_t>(m.red) | static_cast<uint32_t>(m.green) << 8 |
                      static_cast<uint32_t>(m.blue) << 16;
      c.code[cell] = static_cast<uint8_t>(code);
    }
    c.built = true;
  }
  return c;
}

// The fast path works on private copies of the error lines and the samples
// with one 64-bit slot per pixel: red, green, blue and a fourth value that
// stays 0, as 16-bit lanes of a vector register, so that a pixel's three
// components go through the rule together and the 16-bit wrapping of every
// sum is the vector addition's own.
using Slot = std::array<int16_t, 4>;
using SlotLine = std::array<Slot, kErrorLineLength>;

inline __m128i load_slot(const Slot& s) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.data())); }
inline void store_slot(Slot& s, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(s.data()), v); }

// Samples of one output line, red[x], green[x], blue[x], into slots.
void samples_to_slots(const uint8_t* red, const uint8_t* green, const uint8_t* blue, int32_t cols, Slot* out) {
  const __m128i zero = _mm_setzero_si128();
  int32_t x = 0;
  for (; x + 8 <= cols; x += 8) {
    const __m128i r = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(red + x)), zero);
    const __m128i gr = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(green + x)), zero);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(blue + x)), zero);
    const __m128i rg_lo = _mm_unpacklo_epi16(r, gr);
    const __m128i rg_hi = _mm_unpackhi_epi16(r, gr);
    const __m128i b0_lo = _mm_unpacklo_epi16(b, zero);
    const __m128i b0_hi = _mm_unpackhi_epi16(b, zero);
    auto* to = reinterpret_cast<__m128i*>(out[x].data());
    _mm_storeu_si128(to + 0, _mm_unpacklo_epi32(rg_lo, b0_lo));
    _mm_storeu_si128(to + 1, _mm_unpackhi_epi32(rg_lo, b0_lo));
    _mm_storeu_si128(to + 2, _mm_unpacklo_epi32(rg_hi, b0_hi));
    _mm_storeu_si128(to + 3, _mm_unpackhi_epi32(rg_hi, b0_hi));
  }
  for (; x < cols; ++x) out[x] = Slot{red[x], green[x], blue[x], 0};
}

void errors_to_slots(const ErrorEntry* from, int32_t first, int32_t last, Slot* to) {
  for (int32_t x = first; x <= last; ++x) to[x] = Slot{from[x].red, from[x].green, from[x].blue, 0};
}
void slots_to_errors(const Slot* from, int32_t last, ErrorEntry* to) {
  for (int32_t x = 0; x <= last; ++x) to[x] = ErrorEntry{from[x][0], from[x][1], from[x][2]};
}

// The fast path's reduction of one line: what reduce_color does for
// x = 0, 1, ..., on the slot copies of the error lines, leaving the pair
// codes in codes[x]. The incoming error travels in a register. The line
// below is not cleared first: next[x] gets 3 * d(x) plus the 2 * d(x - 1)
// that the pixel on the left hands on in a register (0 for the first
// pixel), the same 16-bit value as 0 + 2 * d(x - 1) + 3 * d(x) wrapped at
// every step, since wrapping commutes with the sums; entry cols, which the
// plain path does not clear, gets 2 * d(cols - 1) added to what it held.
template <bool FromSample>
struct LineReducer {
  const Slot* samples;
  Slot* cur;
  Slot* next;
  uint8_t* codes;
  __m128i error;  // reaching the pixel
  __m128i carry;  // 2 * d of the pixel on the left

  void start() {
    error = load_slot(cur[0]);
    carry = _mm_setzero_si128();
  }

  // above and below: -e and its negation in every lane. A component whose
  // error is past them blocks all three; the fourth lane is always 0.
  inline void step(int32_t x, const ShownCells& t, __m128i above, __m128i below) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i s = load_slot(samples[x]);
    __m128i v = s;
    const __m128i past = _mm_or_si128(_mm_cmpgt_epi16(error, above), _mm_cmpgt_epi16(below, error));
    // Past the limit is rare with the default -e800: a branch keeps the
    // test off the error's chain.
    if (__builtin_expect((_mm_movemask_epi8(past) & 0x3F) == 0, 1)) v = _mm_add_epi16(s, _mm_srai_epi16(error, 3));
    // Saturation to unsigned bytes is the limit to 0..255.
    const __m128i levels = _mm_packus_epi16(v, v);
    const auto w = static_cast<uint32_t>(_mm_cvtsi128_si32(levels));
    // Cell (r >> 4) * 256 + (g >> 4) * 16 + (b >> 4) from the bytes r, g, b.
    const size_t cell = ((w << 4) & 0xF00) | ((w >> 8) & 0xF0) | ((w >> 20) & 0xF);
    codes[x] = t.code[cell];
    const __m128i shown = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(t.shown[cell])), zero);
    const __m128i d = _mm_sub_epi16(FromSample ? s : _mm_unpacklo_epi8(levels, zero), shown);
    const __m128i d2 = _mm_add_epi16(d, d);
    const __m128i d3 = _mm_add_epi16(d2, d);
    error = _mm_add_epi16(load_slot(cur[x + 1]), d3);
    store_slot(cur[x + 1], error);
    store_slot(next[x], _mm_add_epi16(carry, d3));
    carry = d2;
  }

  void finish(int32_t cols) { store_slot(next[cols], _mm_add_epi16(load_slot(next[cols]), carry)); }
};

// Samples and codes of one output line for the fast path.
struct LineSamples {
  const uint8_t* red;
  const uint8_t* green;
  const uint8_t* blue;
  uint8_t* codes;
};

struct FastLines {
  std::array<std::array<Slot, kScreenWidth>, 2> samples;
  SlotLine upper_cur;   // the upper line's cur, the lower line's next
  SlotLine upper_next;  // the upper line's next, the lower line's cur
};

// One output line (second null) or two consecutive ones (cols >= 1). Two
// lines run at once, the lower one pixel behind the upper one, so that the
// two error chains go side by side. The lower line at pixel x - 1 needs only
// entries the upper line has finished by its pixel x: it reads its cur[x]
// (the upper line's next[x]) after the upper line's pixel x wrote it, and
// writes the upper line's cur[x - 1] after the upper line's pixel x - 2
// last touched it; its last pixel reads entry cols after the upper line's
// finish. Every entry thus sees the same updates in the same order as when
// the lines run one after the other.
template <bool FromSample>
void reduce_color_lines(const OutputLine& upper, const LineSamples& first, const LineSamples* second, int32_t cols,
                        int32_t limit, FastLines& f) {
  const ShownCells& t = shown_cells();
  const __m128i above = _mm_set1_epi16(static_cast<int16_t>(limit));
  const __m128i below = _mm_set1_epi16(static_cast<int16_t>(-limit));
  errors_to_slots(upper.cur, 0, cols, f.upper_cur.data());
  errors_to_slots(upper.next, cols, cols, f.upper_next.data());
  samples_to_slots(first.red, first.green, first.blue, cols, f.samples[0].data());
  LineReducer<FromSample> u{f.samples[0].data(), f.upper_cur.data(), f.upper_next.data(), first.codes, {}, {}};
  u.start();
  if (second == nullptr) {
    for (int32_t x = 0; x < cols; ++x) u.step(x, t, above, below);
    u.finish(cols);
    slots_to_errors(f.upper_cur.data(), cols, upper.cur);
    slots_to_errors(f.upper_next.data(), cols, upper.next);
    return;
  }
  samples_to_slots(second->red, second->green, second->blue, cols, f.samples[1].data());
  LineReducer<FromSample> l{f.samples[1].data(), f.upper_next.data(), f.upper_cur.data(), second->codes, {}, {}};
  u.step(0, t, above, below);
  l.start();  // its cur[0], which the upper line's pixel 0 has just written
  for (int32_t x = 1; x < cols; ++x) {
    u.step(x, t, above, below);
    l.step(x - 1, t, above, below);
  }
  u.finish(cols);
  l.step(cols - 1, t, above, below);
  l.finish(cols);
  slots_to_errors(f.upper_cur.data(), cols, upper.cur);
  slots_to_errors(f.upper_next.data(), cols, upper.next);
}

void reduce_color_lines(const OutputLine& upper, const LineSamples& first, const LineSamples* second, int32_t cols,
                        ColorRule rule, FastLines& f) {
  if (cols <= 0) return;  // no pixel: nothing changes
  if (rule.error_from_sample)
    reduce_color_lines<true>(upper, first, second, cols, rule.error_limit, f);
  else
    reduce_color_lines<false>(upper, first, second, cols, rule.error_limit, f);
}

// The fast path needs -e to be 0 or more, which the command line ensures.
bool fast_output(ColorRule rule) { return decode::fast_paths_enabled() && rule.error_limit >= 0; }

// Packs and writes a line of codes: the same flushes as draw_line, with the
// bits of 16 pixels gathered per plane at once. Bytes are reversed in each
// group of eight so that the first pixel lands in bit 7; shifting bit k of
// every code up to bit 7 of its byte then lets one mask collect plane k of
// the low members (k = 0..3) or of the high members (k = 4..7). Codes past
// cols are set to 0: the partial last byte is padded with index 0.
void draw_codes(const OutputLine& line, int32_t cols, uint8_t* codes) {
  const int32_t padded = (cols + 15) & ~15;
  std::memset(codes + cols, 0, static_cast<size_t>(padded - cols));
  auto offset = line.offset;
  for (int32_t x = 0; x < cols; x += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + x));
    v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)), _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
    const auto plane = [v](int k) { return static_cast<uint32_t>(_mm_movemask_epi8(_mm_sll_epi16(v, _mm_cvtsi32_si128(7 - k)))); };
    const uint32_t m[8] = {plane(0), plane(1), plane(2), plane(3), plane(4), plane(5), plane(6), plane(7)};
    for (int half = 0; half < 2 && x + 8 * half < cols; ++half) {
      const int shift = 8 * half;
      const auto group = [&m, shift](int k0) {
        return ((m[k0] >> shift) & 0xFF) | ((m[k0 + 1] >> shift) & 0xFF) << 8 | ((m[k0 + 2] >> shift) & 0xFF) << 16 |
               ((m[k0 + 3] >> shift) & 0xFF) << 24;
      };
      flush_pair_bytes(line.parity, offset, group(0), group(4));
      offset = static_cast<int16_t>(offset + 1);
    }
  }
}

#else

struct LineSamples {
  const uint8_t* red;
  const uint8_t* green;
  const uint8_t* blue;
  uint8_t* codes;
};
struct FastLines {};
void reduce_color_lines(const OutputLine&, const LineSamples&, const LineSamples*, int32_t, ColorRule, FastLines&) {}
bool fast_output(ColorRule) { return false; }  // no vector unit: the plain path

void draw_codes(const OutputLine&, int32_t, uint8_t*) {}

#endif

}  // namespace

void output_strip_color(int32_t y0) {
  const int32_t cols = at_most_screen_width(g.decoder.image_width);
  const int32_t rows = strip_picture_rows(y0);
  const int32_t o = g.settings.left_offset;
  const ColorRule rule = color_rule();
  if (fast_output(rule)) {
    std::array<std::array<uint8_t, kScreenWidth>, 2> codes;
    FastLines work;
    const auto row = [o](size_t c, int32_t i) { return g.strip.row_pointers[c][static_cast<size_t>(i)] + o; };
    for (int32_t i = 0; i < rows; i += 2) {
      const bool pair = i + 1 < rows;
      const LineSamples first{row(0, i), row(1, i), row(2, i), codes[0].data()};
      const LineSamples second{pair ? row(0, i + 1) : nullptr, pair ? row(1, i + 1) : nullptr,
                               pair ? row(2, i + 1) : nullptr, codes[1].data()};
      reduce_color_lines(output_line_at(y0 + i), first, pair ? &second : nullptr, cols, rule, work);
      draw_codes(begin_output_line(y0 + i), cols, codes[0].data());
      if (pair) draw_codes(begin_output_line(y0 + i + 1), cols, codes[1].data());
    }
    return;
  }
  for (int32_t i = 0; i < rows; ++i) {
    const OutputLine line = begin_output_line(y0 + i);
    clear_next_errors(line.next, cols);
    const uint8_t* red = g.strip.row_pointers[0][static_cast<size_t>(i)] + o;
    const uint8_t* green = g.strip.row_pointers[1][static_cast<size_t>(i)] + o;
    const uint8_t* blue = g.strip.row_pointers[2][static_cast<size_t>(i)] + o;
    ErrorEntry in = line.cur[0];
    draw_line(line, cols, [&](int32_t x) { return reduce_color(red[x], green[x], blue[x], line, x, rule, in); });
  }
}

// Each output pixel is the mean of a 2x2 square of the strip: rows i and
// i + 1, columns o + 2x and o + 2x + 1. When the picture's height is odd the
// last square takes its lower row from the rows that fill the last MCU row.
void output_strip_color_half(int32_t y0) {
  const int32_t cols = at_most_screen_width(g.decoder.image_width / 2);
  const int32_t rows = strip_picture_rows(y0);
  const int32_t o = g.settings.left_offset;
  const ColorRule rule = color_rule();
  if (fast_output(rule)) {
    // The 2x2 means of two lines are worked out first, off the error's chain.
    std::array<std::array<std::array<uint8_t, kScreenWidth>, 3>, 2> means;
    std::array<std::array<uint8_t, kScreenWidth>, 2> codes;
    FastLines work;
    const auto mean_line = [&](int32_t i, size_t k) {
      for (size_t c = 0; c < 3; ++c) {
        const uint8_t* upper = g.strip.row_pointers[c][static_cast<size_t>(i)] + o;
        const uint8_t* lower = g.strip.row_pointers[c][static_cast<size_t>(i + 1)] + o;
        uint8_t* out = means[k][c].data();
        for (int32_t x = 0; x < cols; ++x) {
          const int32_t l = 2 * x;
          out[x] = static_cast<uint8_t>((upper[l] + lower[l] + upper[l + 1] + lower[l + 1]) >> 2);
        }
      }
      return LineSamples{means[k][0].data(), means[k][1].data(), means[k][2].data(), codes[k].data()};
    };
    for (int32_t i = 0; i < rows; i += 4) {
      const bool pair = i + 2 < rows;
      const LineSamples first = mean_line(i, 0);
      const LineSamples second = pair ? mean_line(i + 2, 1) : first;
      reduce_color_lines(output_line_at((y0 + i) / 2), first, pair ? &second : nullptr, cols, rule, work);
      draw_codes(begin_output_line((y0 + i) / 2), cols, codes[0].data());
      if (pair) draw_codes(begin_output_line((y0 + i + 2) / 2), cols, codes[1].data());
    }
    return;
  }
  for (int32_t i = 0; i < rows; i += 2) {
    const OutputLine line = begin_output_line((y0 + i) / 2);
    clear_next_errors(line.next, cols);
    const auto row = [i, o](int c, int32_t down) {
      return g.strip.row_pointers[static_cast<size_t>(c)][static_cast<size_t>(i + down)] + o;
    };
    const uint8_t* r0 = row(0, 0);
    const uint8_t* r1 = row(0, 1);
    const uint8_t* g0 = row(1, 0);
    const uint8_t* g1 = row(1, 1);
    const uint8_t* b0 = row(2, 0);
    const uint8_t* b1 = row(2, 1);
    ErrorEntry in = line.cur[0];
    draw_line(line, cols, [&](int32_t x) {
      const int32_t l = 2 * x;
      const int32_t r = r0[l] + r1[l] + r0[l + 1] + r1[l + 1];
      const int32_t gr = g0[l] + g1[l] + g0[l + 1] + g1[l + 1];
      const int32_t b = b0[l] + b1[l] + b0[l + 1] + b1[l + 1];
      return reduce_color(r >> 2, gr >> 2, b >> 2, line, x, rule, in);
    });
  }
}

}  // namespace taviren::display
