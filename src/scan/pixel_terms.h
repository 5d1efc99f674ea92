// The YCbCr to RGB conversion of one pixel, in line for the converters and
// the prescan, which convert hundreds of thousands of single pixels. All
// arithmetic is 16-bit: sums wrap and a product with a constant keeps only
// the upper half of its 32-bit result.
#pragma once

#include <algorithm>
#include <cstdint>

#include "common/fixed16.h"

namespace taviren::scan {

// YCbCr to RGB factors of JFIF times 16384, truncated.
constexpr int16_t kCrToRed = 22970;    // 1.40198
constexpr int16_t kCbToGreen = 5638;   // 0.34412
constexpr int16_t kCrToGreen = 11700;  // 0.71411
constexpr int16_t kCbToBlue = 29032;   // 1.77197

// The conversion in two halves, so that the fast converters can work out the
// chrominance terms once per chrominance sample and share them between the
// pixels it covers. G' = L - M(5638, Cb) - M(11700, Cr) is L minus the
// wrapping sum of both products: the same 16 bits either way.
inline int16_t luma_term(int16_t y) { return fixed16::add(static_cast<int16_t>(fixed16::add(y, 2048) >> 2), 2); }

struct ChromaTerms {
  int16_t red;    // added to L
  int16_t green;  // taken from L
  int16_t blue;   // added to L
};

inline ChromaTerms chroma_terms(int16_t cb, int16_t cr) {
  return {fixed16::mul_hi(kCrToRed, cr), fixed16::add(fixed16::mul_hi(kCbToGreen, cb), fixed16::mul_hi(kCrToGreen, cr)),
          fixed16::mul_hi(kCbToBlue, cb)};
}

// R', G', B' carry four times the sample plus a rounding 2; a negative value
// gives 0 (its shift stays negative), 1024 and above give 255.
inline uint8_t component_byte(int16_t v) { return static_cast<uint8_t>(std::clamp(v >> 2, 0, 255)); }

struct RgbBytes {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// One pixel of block values y, cb, cr (16 * (sample - 128)) to RGB bytes.
// Worked example, mid grey with a strong red difference: Y = 0, Cb = 0,
// Cr = 16 * 127 = 2032. L = ((0 + 2048) >> 2) + 2 = 514;
// R' = 514 + floor(22970 * 2032 / 65536) = 514 + 712 = 1226 -> 306 -> 255;
// G' = 514 - 0 - floor(11700 * 2032 / 65536) = 514 - 362 = 152 -> 38;
// B' = 514 + 0 = 514 -> 128.
inline RgbBytes convert_pixel(int16_t y, int16_t cb, int16_t cr) {
  const int16_t luma = luma_term(y);
  const ChromaTerms t = chroma_terms(cb, cr);
  return {component_byte(fixed16::add(luma, t.red)), component_byte(fixed16::sub(luma, t.green)),
          component_byte(fixed16::add(luma, t.blue))};
}

}  // namespace taviren::scan
