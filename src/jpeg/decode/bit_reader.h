// The bit reader of the entropy-coded data (a 16-bit reservoir refilled a byte
// at a time, stuffed zero bytes removed), Huffman decoding, EXTEND, and the
// restart-marker bookkeeping.
#pragma once

#include <array>
#include <cstdint>

#include "jpeg/decoder_state.h"

namespace taviren::decode {

// 2^n - 1 for n = 0..16.
inline constexpr std::array<uint16_t, 17> bit_masks = {
    0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095, 8191, 16383, 32767, 65535};
// 0 for n = 0, else 2^(n-1), for n = 0..16.
inline constexpr std::array<uint16_t, 17> extend_threshold = {
    0, 1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384, 32768};
// 1 - 2^n for n = 0..15.
inline constexpr std::array<int16_t, 16> extend_offset = {
    0, -1, -3, -7, -15, -31, -63, -127, -255, -511, -1023, -2047, -4095, -8191, -16383, -32767};

// The next n bits (n = 0..16) as an unsigned number.
uint16_t get_bits(int16_t n);
// get_bits for the case bits_left < n; reads bytes from the input buffer.
uint16_t refill_bits(int16_t n);
// JPEG EXTEND of s received bits v.
int16_t extend(uint16_t v, int16_t s);
// The next Huffman symbol of a table.
int16_t decode_huffman(const HuffmanTable& table);
// Restart bookkeeping at the start of every MCU.
void check_restart();
// Consumes one restart marker and resets the decoding state.
void process_restart();

}  // namespace taviren::decode
