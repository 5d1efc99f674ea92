// 16-bit fixed-point helpers shared by the decoder, the colour conversion and
// the prescan. Every sum of the decoding arithmetic wraps at 16 bits and every
// product with a constant keeps only the upper half of the 32-bit result;
// these helpers spell that out so that no expression depends on C++'s integer
// promotions by accident.
#pragma once

#include <cstdint>

namespace taviren::fixed16 {

// Wrapping 16-bit sum and difference: the low 16 bits, read as signed.
constexpr int16_t add(int32_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}
constexpr int16_t sub(int32_t a, int32_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)));
}
// Keep the low 16 bits of any integer, read as signed.
constexpr int16_t wrap(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// Upper 16 bits of the signed 32-bit product k * x: floor(k * x / 65536).
// Example: mul_hi(23170, 1024) = 362 (1024 * 0.7071 / 2, floored).
constexpr int16_t mul_hi(int16_t k, int16_t x) {
  return static_cast<int16_t>((static_cast<int32_t>(k) * static_cast<int32_t>(x)) >> 16);
}

}  // namespace taviren::fixed16
