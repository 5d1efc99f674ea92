// The out-of-line parts of the wide bit reader: the byte-by-byte refill near
// a 0xFF or the end of the block, the hand-over to and from the 16-bit
// reader, codes longer than nine bits, and the length look-ups.
#include "jpeg/decode/wide_reader.h"

#include <cstring>

namespace taviren::decode {

void refill_slow(WideReader& r) {
  while (r.bits <= 47 && r.p < r.end) {
    const uint8_t b = r.p[0];
    if (b == 0xFF) {
      // Only a 0xFF whose stuffed zero is in the same block is taken: a
      // marker, or a pair split between two blocks, is for the 16-bit reader
      // to meet when a request needs it.
      if (r.end - r.p < 2 || r.p[1] != 0x00) return;
      r.p += 2;
    } else {
      r.p += 1;
    }
    r.acc = (r.acc << 8) | b;
    r.bits += 8;
  }
}

void sync(WideReader& r) {
  const int give_back = r.bits >> 3;
  const uint8_t* p = r.p;
  // Back over the data bytes not used. Within this stretch every 0xFF was
  // followed by its zero, and the zero of a pair is never the first byte
  // of the stretch (the 16-bit reader takes a 0xFF and its zero together),
  // so 0xFF 0x00 seen backwards is one data byte.
  for (int i = 0; i < give_back; ++i) p -= (p - r.start >= 2 && p[-1] == 0x00 && p[-2] == 0xFF) ? 2 : 1;
  DecoderState& d = g.decoder;
  InputBuffer& in = g.input;
  d.bit_buffer = static_cast<uint16_t>(r.acc >> (8 * give_back));
  d.bits_left = static_cast<int16_t>(r.bits & 7);
  const auto taken = static_cast<int16_t>(p - r.start);
  in.next = static_cast<int16_t>(in.next + taken);
  in.bytes_left = static_cast<int16_t>(r.bytes_left - taken);
}

int16_t huffman_via_byte_reader(WideReader& r, const HuffmanTable& table) {
  sync(r);
  const int16_t symbol = decode_huffman(table);
  resume(r);
  return symbol;
}

uint16_t bits_via_byte_reader(WideReader& r, int16_t n) {
  sync(r);
  const uint16_t v = get_bits(n);
  resume(r);
  return v;
}

// The search of decode_huffman on the 16 bits ahead, from the first length
// that the look-up did not settle.
int16_t long_code_symbol(WideReader& r, const HuffmanTable& table, uint32_t peek) {
  int length = table.min_length > 10 ? table.min_length : 10;
  auto code = static_cast<uint16_t>(peek >> (16 - length));
  while (code >= table.code_end[static_cast<size_t>(length - 1)]) {
    if (length >= 16) {  // no code within 16 bits: symbol 0, as decode_huffman
      r.bits -= 16;
      return 0;
    }
    ++length;
    code = static_cast<uint16_t>(peek >> (16 - length));
  }
  r.bits -= length;
  if (code < 1024) return table.direct_symbol[code];
  const auto index = static_cast<uint16_t>(table.value_start[static_cast<size_t>(length - 1)] + code -
                                           table.first_code[static_cast<size_t>(length - 1)]);
  return index < table.symbols.size() ? table.symbols[index] : int16_t{0};
}

namespace {

// One look-up per table of the decoder state: two DC and two AC tables.
std::array<LengthLookup, 4> lookups;
std::array<bool, 4> built;

void build(LengthLookup& lookup, const HuffmanTable& table) {
  lookup.min_length = table.min_length;
  lookup.code_end = table.code_end;
  for (uint32_t v = 0; v < 512; ++v) {
    uint8_t found = 0;
    // decode_huffman's loop over the lengths up to nine.
    for (int length = table.min_length; length >= 1 && length <= 9; ++length) {
      const auto code = static_cast<uint16_t>(v >> (9 - length));
      if (code < table.code_end[static_cast<size_t>(length - 1)]) {
        found = static_cast<uint8_t>(length);
        break;
      }
    }
    lookup.length[v] = found;
  }
}

size_t slot_of(const HuffmanTable& table) {
  const DecoderState& d = g.decoder;
  if (&table == &d.dc_tables[1]) return 1;
  if (&table == &d.ac_tables[0]) return 2;
  if (&table == &d.ac_tables[1]) return 3;
  return 0;
}

std::array<AcSkip, 4> skips;
std::array<bool, 4> skip_built;

// The codes are found as decode_huffman finds them: the first length from
// min_length on whose code lies below code_end. Codes up to ten bits, and
// eleven-bit ones below 1024, take their symbol from direct_symbol, as the
// readers do. Example: the code 00 (two bits) for symbol 0x01 (no run, one
// extra bit) gives, for every value starting 00, the step 3 | 1 << 8; the
// code 1010 for 0x00 (end of block) gives 4 | 64 << 8.
struct SkipStep {
  int bits;     // the code and its extra bits; 0 when they do not fit
  int advance;  // run + 1, 16 for ZRL, 64 for the end of block
  int16_t symbol;
};

// The code at the top of the `width` low bits of v, if it and its extra
// bits lie within them.
SkipStep first_step(const HuffmanTable& table, uint32_t v, int width) {
  int length = 0;
  uint32_t code = 0;
  for (int l = table.min_length; l >= 1 && l <= width; ++l) {
    code = (v & ((1u << width) - 1)) >> (width - l);
    if (code < table.code_end[static_cast<size_t>(l - 1)]) {
      length = l;
      break;
    }
  }
  if (length == 0 || code >= table.direct_symbol.size()) return {0, 0, 0};
  const int16_t symbol = table.direct_symbol[code];
  const int s = symbol & 15;
  const int run = symbol >> 4;
  if (length + s > width) return {0, 0, 0};
  return {length + s, s != 0 ? run + 1 : run == 15 ? 16 : 64, symbol};
}

void build_skip(AcSkip& skip, const HuffmanTable& table) {
  skip.min_length = table.min_length;
  skip.code_end = table.code_end;
  skip.direct_symbol = table.direct_symbol;
  for (uint32_t v = 0; v < skip.step.size(); ++v) {
    const SkipStep first = first_step(table, v, kSkipBits);
    skip.step[v] = static_cast<uint16_t>(first.bits | first.advance << 8);
    skip.coef[v] = 0;
    if (first.bits != 0) {
      const auto s = static_cast<int16_t>(first.symbol & 15);
      const auto run = static_cast<uint32_t>((first.symbol >> 4) & 15);
      // The extra bits are the last s of the first.bits ones.
      const auto extra = static_cast<uint16_t>((v >> (kSkipBits - first.bits)) & ((1u << s) - 1));
      const auto value = static_cast<uint16_t>(s != 0 ? extend(extra, s) : 0);
      skip.coef[v] = static_cast<uint32_t>(first.bits) | run << 8 | (s == 0 ? kNoCoefficient : 0) |
                     uint32_t{value} << 16;
    }
    // Further codes while they fit, until the block has surely ended: an
    // end of block, or the position moved 64 on (beyond that nothing can
    // belong to this block, and the sums stay below 256).
    int bits = first.bits;
    int advance = first.advance;
    int before_last = 0;
    while (bits != 0 && advance < 64) {
      const SkipStep next = first_step(table, v, kSkipBits - bits);
      if (next.bits == 0) break;
      before_last = advance;
      bits += next.bits;
      advance += next.advance;
    }
    skip.run[v] = static_cast<uint32_t>(bits | advance << 8 | before_last << 16);
  }
}

}  // namespace

const AcSkip& ac_skip(const HuffmanTable& table) {
  const size_t i = slot_of(table);
  AcSkip& skip = skips[i];
  if (skip_built[i] && table.stamp != 0 && skip.stamp == table.stamp) return skip;
  skip.stamp = table.stamp;
  if (!skip_built[i] || skip.min_length != table.min_length ||
      std::memcmp(skip.code_end.data(), table.code_end.data(), sizeof skip.code_end) != 0 ||
      std::memcmp(skip.direct_symbol.data(), table.direct_symbol.data(), sizeof skip.direct_symbol) != 0) {
    build_skip(skip, table);
    skip_built[i] = true;
  }
  return skip;
}

const LengthLookup& length_lookup(const HuffmanTable& table) {
  const size_t i = slot_of(table);
  LengthLookup& lookup = lookups[i];
  if (built[i] && table.stamp != 0 && lookup.stamp == table.stamp) return lookup;
  lookup.stamp = table.stamp;
  if (!built[i] || lookup.min_length != table.min_length ||
      std::memcmp(lookup.code_end.data(), table.code_end.data(), sizeof lookup.code_end) != 0) {
    build(lookup, table);
    built[i] = true;
  }
  return lookup;
}

}  // namespace taviren::decode
