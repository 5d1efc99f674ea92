// The seen score in whole numbers: per pixel the difference between the
// sum of the pair's two colours and twice the picture's colour (so the
// scale is that of the pages' sum, -510..510), its 3x3 box sums (edges
// repeated, -4590..4590), and the sum of their squares; the box sum of the
// difference is the difference of the box sums, so the blurred picture is
// never formed apart. The flicker is counted per pair code.
#include "palette/seen_score.h"

#include <array>
#include <cmath>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taviren::palette {
namespace {

using display::Slot;

// One line's differences, with a slot on either side that repeats the
// line's end slot, and room after it for a last vector's lanes; and three
// lines of horizontal box sums, lanes past the line zero.
struct LineBuffers {
  explicit LineBuffers(std::vector<int16_t>& store, int32_t w)
      : lanes(4 * w), padded(4 * w + 16) {
    store.assign(static_cast<size_t>(4 * padded), 0);
    diff = store.data() + 4;
    for (size_t k = 0; k < 3; ++k) sums[k] = store.data() + static_cast<size_t>((k + 1) * padded);
  }
  int32_t lanes;
  int32_t padded;
  int16_t* diff;      // lanes -4 .. lanes + 3 valid
  int16_t* sums[3];   // box sums of lines y % 3
};

// The pair sums of a line against twice the picture: (sum - 2 pixel) per
// lane, then the end slots repeated beyond the line.
void differences(const uint8_t* pairs, const Slot* twice, const std::array<Slot, 256>& sums, int32_t w, int16_t* d) {
  int32_t x = 0;
#if defined(__SSE2__)
  for (; x + 2 <= w; x += 2) {
    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums[pairs[x]].data()));
    const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums[pairs[x + 1]].data()));
    const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(twice[x].data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), _mm_sub_epi16(_mm_unpacklo_epi64(a, b), t));
  }
#endif
  for (; x < w; ++x)
    for (size_t k = 0; k < 4; ++k) d[4 * x + static_cast<int32_t>(k)] = static_cast<int16_t>(sums[pairs[x]][k] - twice[x][k]);
  for (int32_t k = 0; k < 4; ++k) {
    d[k - 4] = d[k];
    d[4 * w + k] = d[4 * (w - 1) + k];
  }
}

// 3 x 3 box sums along a line: each slot with its neighbours (the end
// slots count twice for the one they lack, through the repeated slots).
void horizontal_sums(const int16_t* d, int32_t lanes, int16_t* out) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= lanes; i += 8) {
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i - 4));
    const __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_add_epi16(_mm_add_epi16(l, m), r));
  }
#endif
  for (; i < lanes; ++i) out[i] = static_cast<int16_t>(d[i - 4] + d[i] + d[i + 4]);
}

// Squares of the column sums of three lines of box sums: each square is at
// most 4590^2, two of them 42 million, so 32 rounds of pairs fit a 32-bit
// lane before it goes into the 64-bit total.
int64_t squares_of(const int16_t* a, const int16_t* b, const int16_t* c, int32_t lanes) {
  int64_t total = 0;
  int32_t i = 0;
#if defined(__SSE2__)
  while (i + 8 <= lanes) {
    __m128i part = _mm_setzero_si128();
    for (int round = 0; round < 32 && i + 8 <= lanes; ++round, i += 8) {
      const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)),
                                                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i))),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i)));
      part = _mm_add_epi32(part, _mm_madd_epi16(v, v));
    }
    alignas(16) int32_t lane[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lane), part);
    total += int64_t{lane[0]} + lane[1] + lane[2] + lane[3];
  }
#endif
  for (; i < lanes; ++i) {
    const int32_t v = a[i] + b[i] + c[i];
    total += v * v;
  }
  return total;
}

}  // namespace

ScoredPicture scored_picture(const display::RgbPicture& p) {
  ScoredPicture out;
  out.width = p.width;
  out.height = p.height;
  out.rgb = &p;
  const size_t n = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  out.samples.resize(n);
  out.twice.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* c = &p.rgb[3 * i];
    out.samples[i] = Slot{c[0], c[1], c[2], 0};
    out.twice[i] = Slot{static_cast<int16_t>(2 * c[0]), static_cast<int16_t>(2 * c[1]), static_cast<int16_t>(2 * c[2]), 0};
  }
  return out;
}

Seen score_pairs(const ScoredPicture& picture, const uint8_t* pairs, const Palette& palette, ScoreWork& work) {
  const int32_t w = picture.width;
  const int32_t h = picture.height;
  const auto row = static_cast<size_t>(w);
  std::array<Slot, 256> sums{};
  std::array<int32_t, 256> luma_gap{};
  for (size_t a = 0; a < 16; ++a) {
    for (size_t b = 0; b < 16; ++b) {
      const Rgb8& p = palette[a];
      const Rgb8& q = palette[b];
      sums[a * 16 + b] = Slot{static_cast<int16_t>(p.red + q.red), static_cast<int16_t>(p.green + q.green),
                              static_cast<int16_t>(p.blue + q.blue), 0};
      luma_gap[a * 16 + b] = std::abs((299 * p.red + 587 * p.green + 114 * p.blue) - (299 * q.red + 587 * q.green + 114 * q.blue));
    }
  }
  // The box sums of line y in buffer y % 3: lines y - 1, y and y + 1 are
  // then always in three different ones.
  LineBuffers lines(work.lanes, w);
  const auto line_sums = [&](int32_t y) {
    differences(pairs + static_cast<size_t>(y) * row, picture.twice.data() + static_cast<size_t>(y) * row, sums, w, lines.diff);
    horizontal_sums(lines.diff, lines.lanes, lines.sums[y % 3]);
  };
  int64_t squares = 0;
  line_sums(0);
  for (int32_t y = 0; y < h; ++y) {
    if (y + 1 < h) line_sums(y + 1);
    squares += squares_of(lines.sums[(y > 0 ? y - 1 : 0) % 3], lines.sums[y % 3], lines.sums[(y + 1 < h ? y + 1 : y) % 3],
                          lines.lanes);
  }
  // Four counts a code, taken in turn: neighbouring pixels mostly share
  // their code, and one count would wait on its own last increment.
  std::array<std::array<uint32_t, 256>, 4> counts{};
  const size_t n = row * static_cast<size_t>(h);
  size_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (size_t k = 0; k < 4; ++k) ++counts[k][pairs[i + k]];
  for (; i < n; ++i) ++counts[0][pairs[i]];
  int64_t gaps = 0;
  for (size_t k = 0; k < 256; ++k)
    gaps += (int64_t{counts[0][k]} + counts[1][k] + counts[2][k] + counts[3][k]) * luma_gap[k];

  Seen s;
  const double mse = static_cast<double>(squares) / (18.0 * 18.0) / (3.0 * static_cast<double>(n));
  s.psnr = mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
  s.flicker = static_cast<double>(gaps) / 1000.0 / static_cast<double>(n);
  return s;
}

}  // namespace taviren::palette
