// The wide bit reader: the fast path of the entropy decoder. It holds up to
// 55 unread bits in a 64-bit register, loads bytes straight from the input
// buffer's current block, and takes a short code with its extra bits in one
// look-up of the next eleven bits (a longer code's length from its first
// nine bits, or a search of the next sixteen).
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

#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/entropy_decoder.h"

namespace taviren::decode {

// The code length for each value of the next nine bits, or 0 when the code
// is longer (or no code): a function of min_length and code_end alone, so it
// stays valid while those are unchanged. Symbols are read from the table.
// Like ShortCodes below, it keeps the stamp of the DHT-loaded table it was last
// checked against, so the comparison is made once per table, not per MCU.
struct LengthLookup {
  uint64_t stamp;
  int16_t min_length;
  std::array<uint16_t, 16> code_end;
  std::array<uint8_t, 512> length;
};

// The look-up for a table, rebuilt when the table's code lengths changed
// since it was last built (a new DHT segment, another test).
const LengthLookup& length_lookup(EntropyDecoder& run, const HuffmanTable& table);

// The one-step look-ups of a table's short codes, by the next kShortBits
// bits of the stream. A function of the code lengths and symbols (kept beside
// it to tell when it must be rebuilt); a table loaded from a DHT segment
// carries a stamp of its own, and while the stamp is the one it was built
// from the comparison is not needed. The codes are found as decode_huffman
// finds them: the first length from min_length on whose code lies below
// code_end.
//
// `coef` decodes AC data one code with its extra bits per step: bits 0..7
// the bits to take, bits 8..11 the run, bit 12 set for a code without a
// coefficient (end of block or ZRL). When the extra bits lie within the
// kShortBits too, they are taken with the code and bits 16..31 hold the
// coefficient as extend gives it; when they reach further, only the code is
// taken, bit 13 (kExtraFollows) is set and bits 16..19 say how many extra
// bits are to be read next. 0 where the code is longer than kShortBits.
// Examples: the code 00 for 0x01 followed by the bit 0 gives 3 | 0 << 8 |
// 0xFFFF << 16 (the bits of -1); the code 1010 of the end of block gives
// 4 | 1 << 12; an eleven-bit code for 0x1A (run 1, ten extra bits) gives
// 11 | 1 << 8 | kExtraFollows | 10 << 16. With the reservoir holding
// kFastBits bits, any entry but 0 can be served without a further check.
//
// `dc` is the same for a DC table: the size category's code with its extra
// bits, bits 16..31 the difference as extend gives it, or kExtraFollows and
// the size category in bits 16..19. A symbol above kMaxSizeCategory (only a
// corrupt table holds one) reads no extra bits and gives 0, as the block
// decoders treat it.
//
// Skipping a block's AC data: `step` gives for one code and its extra bits
// the bits they take (bits 0..7, up to kFastBits when the extra bits reach
// past the kShortBits) and how far the zig-zag position moves (bits 8..15:
// run + 1 for a coefficient, 16 for ZRL, 64 for the end of block); 0 where
// the code is longer.
//
// `run` takes as many codes with their extra bits as lie wholly within the
// next kRunBits bits, up to and including an end of block, in one step: bits
// 0..3 the bits they take, bits 4..9 how far they move the position together,
// bits 10..15 how far the codes before the last one move it (the last code
// starts that far on); both sums are kept to 63, which is enough to end any
// block from position 1 on. It may be taken only while the last code's start
// is still inside the block (below 64): else the block ended earlier and the
// later codes belong to the next block, and `step` takes one code alone.
// Example: with 00 the code of 0x01 (no run, one extra bit) and 1010 the
// end of block, the 12 bits 00 0 00 1 1010 xx are 0x01 with its extra bit,
// again, and the end of block: 3 + 3 + 4 bits, the position moves 1 + 1 +
// 64 (kept to 63), the last code starts 2 on: 10 | 63 << 4 | 2 << 10. 0 where
// the first code or its extra bits reach past the kRunBits.
inline constexpr int kShortBits = 11;
inline constexpr int kRunBits = 12;
inline constexpr int kFastBits = kShortBits + 15;  // a short code and the most extra bits there are
inline constexpr int kLongBits = 16 + 15;          // any code and its extra bits
inline constexpr uint32_t kNoCoefficient = 1u << 12;
inline constexpr uint32_t kExtraFollows = 1u << 13;
struct ShortCodes {
  std::array<uint32_t, 1 << kShortBits> coef;
  std::array<uint32_t, 1 << kShortBits> dc;
  std::array<uint16_t, 1 << kShortBits> step;
  std::array<uint16_t, 1 << kRunBits> run;
  // Where the search for a code that `coef` does not give starts: past the
  // kShortBits, unless a short code was left out for a symbol beyond a byte
  // (which no DHT segment gives); then from min_length, as decode_huffman.
  int long_from;
  uint64_t stamp;
  bool ac;  // built for an AC table
  // What the entries were built from.
  int16_t min_length;
  std::array<uint16_t, 16> first_code;
  std::array<uint16_t, 16> code_end;
  std::array<int16_t, 16> value_start;
  std::array<int16_t, 1024> direct_symbol;
  std::array<int16_t, 256> symbols;
};

// The look-ups of a table as a DC table (`dc`) or as an AC table (the
// others): only those of its use are built.
const ShortCodes& short_codes(EntropyDecoder& run, const HuffmanTable& table, bool ac);

// The look-ups of the run's four tables (two DC, two AC), and the tables
// the block decoders last used.
struct McuTables {
  const LengthLookup* dc;
  const LengthLookup* ac;
  const ShortCodes* dc_short;
  const ShortCodes* ac_short;
};
struct CodeCaches {
  std::array<LengthLookup, 4> lookups;
  std::array<bool, 4> built;
  std::array<ShortCodes, 4> shorts;
  std::array<bool, 4> shorts_built;
  // The look-ups of the tables the positions use, kept from MCU to MCU.
  // They are asked for again when a position uses another table or a table
  // was loaded anew since (its stamp changed: a DHT segment between two
  // scans); a table not loaded from a DHT segment has stamp 0 and is asked
  // for at every MCU, where the look-ups compare its contents.
  int count = -1;
  std::array<const HuffmanTable*, 6> tables{};
  std::array<uint64_t, 6> stamps{};
  std::array<McuTables, 3> t{};
};
CodeCaches& code_caches(EntropyDecoder& run);

// The symbol of the code of `length` bits, as decode_huffman picks it.
int16_t symbol_of(const HuffmanTable& table, uint16_t code, int length);

// A code and its symbol as decode_huffman finds them in the 16 bits ahead
// (peek), searching the lengths from `from` on; where no code lies within
// the 16 bits, those bits and symbol 0, as decode_huffman gives them.
struct FoundCode {
  int length;
  int16_t symbol;
};
FoundCode long_code(const HuffmanTable& table, uint32_t peek, int from);

struct WideReader {
  uint64_t acc;           // low `bits` bits unread; the bytes above them already used
  int bits;               // 0..55
  const uint8_t* start;   // where this stretch began in the input block
  const uint8_t* p;       // next byte of the block
  const uint8_t* end;     // end of the block's data
  int16_t bytes_left;     // InputBuffer::bytes_left at start
};

// Takes over from the 16-bit reader's state.
inline void resume(EntropyDecoder& run, WideReader& r) {
  const DecoderState& d = run.decoder;
  InputBuffer& in = run.input;
  r.acc = d.bit_buffer;
  r.bits = d.bits_left;
  r.start = in.data.data() + in.next;
  r.p = r.start;
  r.end = r.start + (in.bytes_left > 0 ? in.bytes_left : 0);
  r.bytes_left = in.bytes_left;
}

// Hands the state back to the 16-bit reader, giving back the whole bytes
// not yet used.
void sync(EntropyDecoder& run, WideReader& r);

// Loads bytes while fewer than 48 bits are unread and the block has bytes
// that may be taken.
void refill_slow(WideReader& r);

// The part of the reader that changes with every code, for the hot loops to
// keep in registers: a copy of it lives in locals that no routine out of
// line sees, and goes back into the WideReader only around the calls of the
// rarer routes (put before, take after, as those may resume elsewhere).
struct HotReader {
  uint64_t acc;
  int bits;
  const uint8_t* p;
  const uint8_t* end;
};

inline HotReader take(const WideReader& r) { return {r.acc, r.bits, r.p, r.end}; }
inline void put(WideReader& r, const HotReader& h) {
  r.acc = h.acc;
  r.bits = h.bits;
  r.p = h.p;
}

// The next kShortBits bits; there must be at least that many.
inline size_t peek_short(const HotReader& h) {
  return static_cast<size_t>((h.acc >> (h.bits - kShortBits)) & ((1u << kShortBits) - 1));
}

// The next 16 bits; there must be at least that many.
inline uint32_t peek_16(const HotReader& h) { return static_cast<uint32_t>(h.acc >> (h.bits - 16)) & 0xFFFF; }

// The next n bits (n = 1..16); there must be at least that many.
inline uint16_t take_bits(HotReader& h, int n) {
  h.bits -= n;
  return static_cast<uint16_t>((h.acc >> h.bits) & ((1u << n) - 1));
}

// The next eight bytes of the block, the first one on top.
inline uint64_t load_8(const uint8_t* p) {
  uint64_t v;
  __builtin_memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

// How many of the eight bytes of v (first on top) come before the first
// 0xFF, 8 if none is. Exact: x has a zero byte for each 0xFF of v, and
// (x & 7F..) + 7F.. sets bit 7 of every byte of x but those.
inline int bytes_before_ff(uint64_t v) {
  const uint64_t x = ~v;
  const uint64_t high = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t ff = ~(((x & high) + high) | x | high);
  return ff == 0 ? 8 : __builtin_clzll(ff) >> 3;
}

// Takes the first m (1..6) bytes of v into the register.
inline void take_bytes(HotReader& h, uint64_t v, int m) {
  h.acc = (h.acc << (8 * m)) | (v >> (64 - 8 * m));
  h.p += m;
  h.bits += 8 * m;
}

// Loads bytes while fewer than 48 bits are unread and the block has bytes
// that may be taken: n = (55 - bits) / 8 of the next eight at once, which
// leaves 48..55 bits unread, when none of them is 0xFF (the quick test
// below may see one that is not there, never miss one); else those before
// the first 0xFF, and when they are too few for a code with its extra bits,
// the rest through refill_slow.
inline void refill(WideReader& r, HotReader& h) {
  if (h.bits > 47) return;
  if (h.end - h.p >= 8) {
    const uint64_t v = load_8(h.p);
    const int n = (55 - h.bits) >> 3;
    const uint64_t inverted = ~v;
    if (((inverted - 0x0101010101010101ull) & v & 0x8080808080808080ull) == 0) {
      take_bytes(h, v, n);
      return;
    }
    const int before = bytes_before_ff(v);
    if (before > 0) {
      take_bytes(h, v, before < n ? before : n);
      if (h.bits >= kLongBits) return;
    }
  }
  put(r, h);
  refill_slow(r);
  h = take(r);
}

// Tops the reservoir up to at least `wanted` bits (at most 48) when it holds
// fewer; whether it now holds them. It falls short only next to a 0xFF that
// must be left for the 16-bit reader, or at the end of the block.
inline bool ensure(WideReader& r, HotReader& h, int wanted) {
  if (h.bits >= wanted) return true;
  refill(r, h);
  return h.bits >= wanted;
}

inline void refill(WideReader& r) {
  HotReader h = take(r);
  refill(r, h);
  put(r, h);
}

// The rarer routes, kept out of line.
int16_t huffman_via_byte_reader(EntropyDecoder& run, WideReader& r, const HuffmanTable& table);
uint16_t bits_via_byte_reader(EntropyDecoder& run, WideReader& r, int16_t n);
int16_t long_code_symbol(WideReader& r, const HuffmanTable& table, uint32_t peek);

// decode_huffman on the wide register.
inline int16_t wide_huffman(EntropyDecoder& run, WideReader& r, const HuffmanTable& table, const LengthLookup& lookup) {
  if (r.bits < 31) {
    refill(r);
    if (r.bits < 16) return huffman_via_byte_reader(run, r, table);
  }
  const auto peek = static_cast<uint32_t>(r.acc >> (r.bits - 16)) & 0xFFFF;
  const int length = lookup.length[peek >> 7];
  if (length == 0) return long_code_symbol(r, table, peek);
  r.bits -= length;
  return table.direct_symbol[peek >> (16 - length)];
}

// get_bits on the wide register, n = 0..16.
inline uint16_t wide_bits(EntropyDecoder& run, WideReader& r, int16_t n) {
  if (r.bits < n) {
    refill(r);
    if (r.bits < n) return bits_via_byte_reader(run, r, n);
  }
  r.bits -= n;
  return static_cast<uint16_t>((r.acc >> r.bits) & bit_masks[static_cast<size_t>(n)]);
}

}  // namespace taviren::decode
