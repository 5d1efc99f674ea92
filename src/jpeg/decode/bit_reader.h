// The bit reader of the entropy-coded data (a 16-bit reservoir refilled a byte
// at a time, stuffed zero bytes removed), Huffman decoding, EXTEND, and the
// restart-marker bookkeeping.
//
// The reservoir is DecoderState::bit_buffer: its low bits_left bits are the
// unread bits of the stream, most significant first; the bits above them are
// stale. Between two requests bits_left is 0..7, because a byte is fetched
// only when a request cannot be met from what is there. Example: with
// bit_buffer = 0xA5C3 and bits_left = 5 the unread bits are 00011 (the low
// five bits of 0xC3); get_bits(3) gives 000 and leaves 11.
#pragma once

#include <array>
#include <cstdint>

#include "common/fixed16.h"
#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/decoder_state.h"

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

// The largest size category that EXTEND covers; a DC symbol above it can only
// come from a corrupt table (see the block decoders).
inline constexpr int16_t kMaxSizeCategory = 15;

// get_bits for the case bits_left < n; reads one or two bytes from the input
// buffer. A marker among them is noted as the run's failure.
uint16_t refill_bits(EntropyDecoder& run, int16_t n);

// The next n bits (n = 0..16) as an unsigned number. The common case is a
// shift and a mask of the reservoir, in line; n = 0 gives 0 and reads nothing.
inline uint16_t get_bits(EntropyDecoder& run, int16_t n) {
  DecoderState& d = run.decoder;
  if (static_cast<uint16_t>(d.bits_left) >= static_cast<uint16_t>(n)) {
    d.bits_left = static_cast<int16_t>(d.bits_left - n);
    return static_cast<uint16_t>((d.bit_buffer >> d.bits_left) & bit_masks[static_cast<size_t>(n)]);
  }
  return refill_bits(run, n);
}

// JPEG EXTEND of s received bits v (s = 0..15): the s-bit pattern read as a
// difference. With s = 3: 100..111 are 4..7 and 000..011 are -7..-4, so
// 011 (3) becomes 3 + (1 - 8) = -4.
inline int16_t extend(uint16_t v, int16_t s) {
  const auto n = static_cast<size_t>(s);
  return v < extend_threshold[n] ? fixed16::add(v, extend_offset[n]) : fixed16::wrap(v);
}

// Notes a failure of the entropy-coded data where the reader stands.
void note_read_failure(EntropyDecoder& run, Failure f);

// Restart bookkeeping at the start of every MCU: counts the interval down and
// consumes the restart marker when it is due.
void check_restart(EntropyDecoder& run);
// Consumes one restart marker and resets the decoding state: bit reservoir
// emptied, DC predictors 0, countdown re-armed.
void process_restart(EntropyDecoder& run);

}  // namespace taviren::decode
