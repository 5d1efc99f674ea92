// The wide bit reader: the fast path of the entropy decoder. It holds up to
// 55 unread bits in a 64-bit register, loads bytes straight from the input
// buffer's current block, and finds a code's length with one look-up of its
// first nine bits.
//
// It must leave everything exactly as the 16-bit reader would: the same
// symbols and values, the same input position (so the marker walk resumes at
// the same byte), the same bit_buffer and bits_left, and every refill of the
// input buffer, end-of-file error and marker message at the same point. So
// it never reads past the current block and never takes a 0xFF that is not
// followed by its stuffed zero: when a request cannot be met from the bytes
// it may take, it hands its state back (sync) and lets the 16-bit reader
// serve that one request, then takes over again (resume).
//
// Handing back works because the 16-bit reader fetches a byte only when a
// request needs it: after T bits of the stream it has fetched exactly
// ceil(T / 8) data bytes (and the zero after each 0xFF among them), its
// bits_left is the rest of the last byte, and bit_buffer holds the last two
// data bytes fetched. The wide register shifts bytes in on the right like
// bit_buffer does, so with bits unread, giving back bits / 8 whole bytes
// leaves bits % 8 unread, and the register shifted right by the bytes given
// back ends in the same two data bytes. Example: bit_buffer 0x12AB with 3
// bits left, then the bytes CD EF 01 loaded: the register ends in 12 AB CD EF
// 01 with 27 bits unread. After 20 bits are used, 7 remain: no whole byte is
// given back, bits_left = 7, bit_buffer = 0xEF01. After 12 bits, 15 remain:
// one byte (01) is given back, bits_left = 7, bit_buffer = 0xCDEF.
#pragma once

#include <array>
#include <cstdint>

#include "driver/program_state.h"
#include "jpeg/decode/bit_reader.h"

namespace taviren::decode {

// The code length for each value of the next nine bits, or 0 when the code
// is longer (or no code): a function of min_length and code_end alone, so it
// stays valid while those are unchanged. Symbols are read from the table.
// Like AcSkip below, it keeps the stamp of the DHT-loaded table it was last
// checked against, so the comparison is made once per table, not per MCU.
struct LengthLookup {
  uint64_t stamp;
  int16_t min_length;
  std::array<uint16_t, 16> code_end;
  std::array<uint8_t, 512> length;
};

// The look-up for a table, rebuilt when the table's code lengths changed
// since it was last built (a new DHT segment, another test).
const LengthLookup& length_lookup(const HuffmanTable& table);

// Skipping a block's AC data in one step per code: for each value of the
// next kSkipBits bits whose code and extra bits both lie within them, the
// number of bits they take together (bits 0..7) and how far the zig-zag
// position moves (bits 8..15: run + 1 for a coefficient, 16 for ZRL, 64 for
// the end of block); 0 where the code or its extra bits reach further. A
// function of the code lengths and the symbols of the short codes, kept
// beside it to tell when it must be rebuilt. A table loaded from a DHT
// segment carries a stamp of its own: while the stamp is the one it was
// built from, the comparison is not needed.
//
// `run` takes as many codes with their extra bits as lie wholly within the
// same kSkipBits bits, up to and including an end of block, in one step:
// bits 0..7 the bits they take, bits 8..15 how far they move the position
// together, bits 16..23 how far the codes before the last one move it (the
// last code starts that far on). It may be taken only while that start is
// still inside the block (below 64): else the block ended earlier and the
// later codes belong to the next block, and `step` takes one code alone.
// Example: with 00 the code of 0x01 (no run, one extra bit) and 1010 the
// end of block, the 11 bits 00 0 00 1 1010 x are 0x01 with its extra bit,
// again, and the end of block: 3 + 3 + 4 bits, the position moves 1 + 1 +
// 64, the last code starts 2 on: 10 | 66 << 8 | 2 << 16.
//
// `coef` serves the decoding of AC data the same way, one code with its
// extra bits per step: bits 0..7 the bits they take, bits 8..11 the run,
// bit 12 set for a code without a coefficient (end of block or ZRL), bits
// 16..31 the coefficient as extend gives it; 0 where the code or its extra
// bits reach further. Example: the code 00 for 0x01 followed by the bit 0
// gives 3 | 0 << 8 | 0xFFFF << 16 (the bits of -1); the code 1010 of the end
// of block gives 4 | 1 << 12.
inline constexpr int kSkipBits = 11;
inline constexpr uint32_t kNoCoefficient = 1u << 12;
struct AcSkip {
  std::array<uint16_t, 1 << kSkipBits> step;
  std::array<uint32_t, 1 << kSkipBits> run;
  std::array<uint32_t, 1 << kSkipBits> coef;
  uint64_t stamp;
  int16_t min_length;
  std::array<uint16_t, 16> code_end;
  std::array<int16_t, 1024> direct_symbol;
};

const AcSkip& ac_skip(const HuffmanTable& table);

struct WideReader {
  uint64_t acc;           // low `bits` bits unread; the bytes above them already used
  int bits;               // 0..55
  const uint8_t* start;   // where this stretch began in the input block
  const uint8_t* p;       // next byte of the block
  const uint8_t* end;     // end of the block's data
  int16_t bytes_left;     // InputBuffer::bytes_left at start
};

// Takes over from the 16-bit reader's state.
inline void resume(WideReader& r) {
  const DecoderState& d = g.decoder;
  InputBuffer& in = g.input;
  r.acc = d.bit_buffer;
  r.bits = d.bits_left;
  r.start = in.data.data() + in.next;
  r.p = r.start;
  r.end = r.start + (in.bytes_left > 0 ? in.bytes_left : 0);
  r.bytes_left = in.bytes_left;
}

// Hands the state back to the 16-bit reader, giving back the whole bytes
// not yet used.
void sync(WideReader& r);

// Loads bytes while fewer than 48 bits are unread and the block has bytes
// that may be taken.
void refill_slow(WideReader& r);

inline void refill(WideReader& r) {
  if (r.bits > 47) return;
  // Eight bytes at once when none of them is 0xFF: n = (55 - bits) / 8 of
  // them are taken, which leaves 48..55 bits unread.
  if (r.end - r.p >= 8) {
    uint64_t v;
    __builtin_memcpy(&v, r.p, 8);
    v = __builtin_bswap64(v);
    const uint64_t inverted = ~v;
    if (((inverted - 0x0101010101010101ull) & v & 0x8080808080808080ull) == 0) {
      const int n = (55 - r.bits) >> 3;
      r.acc = (r.acc << (8 * n)) | (v >> (64 - 8 * n));
      r.p += n;
      r.bits += 8 * n;
      return;
    }
  }
  refill_slow(r);
}

// The rarer routes, kept out of line.
int16_t huffman_via_byte_reader(WideReader& r, const HuffmanTable& table);
uint16_t bits_via_byte_reader(WideReader& r, int16_t n);
int16_t long_code_symbol(WideReader& r, const HuffmanTable& table, uint32_t peek);

// decode_huffman on the wide register.
inline int16_t wide_huffman(WideReader& r, const HuffmanTable& table, const LengthLookup& lookup) {
  if (r.bits < 31) {
    refill(r);
    if (r.bits < 16) return huffman_via_byte_reader(r, table);
  }
  const auto peek = static_cast<uint32_t>(r.acc >> (r.bits - 16)) & 0xFFFF;
  const int length = lookup.length[peek >> 7];
  if (length == 0) return long_code_symbol(r, table, peek);
  r.bits -= length;
  return table.direct_symbol[peek >> (16 - length)];
}

// get_bits on the wide register, n = 0..16.
inline uint16_t wide_bits(WideReader& r, int16_t n) {
  if (r.bits < n) {
    refill(r);
    if (r.bits < n) return bits_via_byte_reader(r, n);
  }
  r.bits -= n;
  return static_cast<uint16_t>((r.acc >> r.bits) & bit_masks[static_cast<size_t>(n)]);
}

}  // namespace taviren::decode
