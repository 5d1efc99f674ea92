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
void build_skip(AcSkip& skip, const HuffmanTable& table) {
  skip.min_length = table.min_length;
  skip.code_end = table.code_end;
  skip.direct_symbol = table.direct_symbol;
  for (uint32_t v = 0; v < skip.step.size(); ++v) {
    skip.step[v] = 0;
    int length = 0;
    uint32_t code = 0;
    for (int l = table.min_length; l >= 1 && l <= kSkipBits; ++l) {
      code = v >> (kSkipBits - l);
      if (code < table.code_end[static_cast<size_t>(l - 1)]) {
        length = l;
        break;
      }
    }
    if (length == 0 || code >= table.direct_symbol.size()) continue;
    const int16_t symbol = table.direct_symbol[code];
    const int s = symbol & 15;
    const int run = symbol >> 4;
    if (length + s > kSkipBits) continue;
    const int advance = s != 0 ? run + 1 : run == 15 ? 16 : 64;
    skip.step[v] = static_cast<uint16_t>((length + s) | advance << 8);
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
  if (!built[i] || lookup.min_length != table.min_length ||
      std::memcmp(lookup.code_end.data(), table.code_end.data(), sizeof lookup.code_end) != 0) {
    build(lookup, table);
    built[i] = true;
  }
  return lookup;
}

}  // namespace taviren::decode
