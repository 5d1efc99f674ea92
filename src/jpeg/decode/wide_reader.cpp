// The out-of-line parts of the wide bit reader: the refill near a 0xFF or
// the end of the block, the hand-over to and from the 16-bit reader, codes
// longer than the look-ups cover, and the building of the look-ups.
#include "jpeg/decode/wide_reader.h"

#include <algorithm>
#include <cstring>

#include "jpeg/decode/huffman_decode.h"

namespace taviren::decode {

void refill_slow(WideReader& r) {
  while (r.bits <= 47) {
    if (r.end - r.p >= 8) {  // the bytes before the first 0xFF of the next eight, at once
      HotReader h = take(r);
      const uint64_t v = load_8(h.p);
      const int n = (55 - h.bits) >> 3;
      const int before = bytes_before_ff(v);
      if (before > 0) {
        take_bytes(h, v, before < n ? before : n);
        put(r, h);
        continue;
      }
    }
    if (r.p >= r.end) return;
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

void sync(EntropyDecoder& run, WideReader& r) {
  const int give_back = r.bits >> 3;
  const uint8_t* p = r.p;
  // Back over the data bytes not used. Within this stretch every 0xFF was
  // followed by its zero, and the zero of a pair is never the first byte
  // of the stretch (the 16-bit reader takes a 0xFF and its zero together),
  // so 0xFF 0x00 seen backwards is one data byte.
  // Without a 0xFF among the eight bytes before p (which the at most six
  // steps back look at), every data byte is one byte.
  if (p - r.start >= 8 && bytes_before_ff(load_8(p - 8)) == 8)
    p -= give_back;
  else
    for (int i = 0; i < give_back; ++i) p -= (p - r.start >= 2 && p[-1] == 0x00 && p[-2] == 0xFF) ? 2 : 1;
  DecoderState& d = run.decoder;
  InputBuffer& in = run.input;
  d.bit_buffer = static_cast<uint16_t>(r.acc >> (8 * give_back));
  d.bits_left = static_cast<int16_t>(r.bits & 7);
  const auto taken = static_cast<int16_t>(p - r.start);
  in.next = static_cast<int16_t>(in.next + taken);
  in.bytes_left = static_cast<int16_t>(r.bytes_left - taken);
}

int16_t huffman_via_byte_reader(EntropyDecoder& run, WideReader& r, const HuffmanTable& table) {
  sync(run, r);
  const int16_t symbol = decode_huffman(run, table);
  resume(run, r);
  return symbol;
}

uint16_t bits_via_byte_reader(EntropyDecoder& run, WideReader& r, int16_t n) {
  sync(run, r);
  const uint16_t v = get_bits(run, n);
  resume(run, r);
  return v;
}

// The search of decode_huffman on the 16 bits ahead, from the first length
// that the look-up did not settle.
int16_t long_code_symbol(WideReader& r, const HuffmanTable& table, uint32_t peek) {
  const FoundCode c = long_code(table, peek, 10);
  r.bits -= c.length;
  return c.symbol;
}

FoundCode long_code(const HuffmanTable& table, uint32_t peek, int from) {
  int length = table.min_length > from ? table.min_length : from;
  auto code = static_cast<uint16_t>(peek >> (16 - length));
  while (code >= table.code_end[static_cast<size_t>(length - 1)]) {
    if (length >= 16) return {16, 0};
    ++length;
    code = static_cast<uint16_t>(peek >> (16 - length));
  }
  return {length, symbol_of(table, code, length)};
}

int16_t symbol_of(const HuffmanTable& table, uint16_t code, int length) {
  if (code < 1024) return table.direct_symbol[code];
  const auto index = static_cast<uint16_t>(table.value_start[static_cast<size_t>(length - 1)] + code -
                                           table.first_code[static_cast<size_t>(length - 1)]);
  return index < table.symbols.size() ? table.symbols[index] : int16_t{0};
}

namespace {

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

size_t slot_of(EntropyDecoder& run, const HuffmanTable& table) {
  const DecoderState& d = run.decoder;
  if (&table == &d.dc_tables[1]) return 1;
  if (&table == &d.ac_tables[0]) return 2;
  if (&table == &d.ac_tables[1]) return 3;
  return 0;
}

// The code at the top of the `width` (at most kRunBits) low bits of v, if
// it lies within them: decode_huffman's search, which takes the first length
// from min_length on whose code lies below that length's end.
// Example: with the codes 00 -> 0x01 and 1010 -> 0x00 (end of block), every
// value starting 00 gives the code 00 of two bits, symbol 0x01.
// (length 0: no code within the width)
//
// A code of length l lies below its end exactly where the kRunBits bits
// that begin with it lie below code_end[l - 1] << (kRunBits - l), so the
// first length is found for all 4096 such values at once, by filling up to
// each length's bound from the longest length down; a narrower width is
// the same look-up with its bits moved to the top.
struct CodeFinder {
  std::array<uint8_t, 1 << kRunBits> length{};
  std::array<int16_t, 1 << kRunBits> symbol{};

  explicit CodeFinder(const HuffmanTable& table) {
    for (int l = kRunBits; l >= 1 && l >= table.min_length; --l) {
      const size_t bound = static_cast<size_t>(table.code_end[static_cast<size_t>(l - 1)]) << (kRunBits - l);
      std::fill_n(length.begin(), std::min(bound, length.size()), static_cast<uint8_t>(l));
    }
    for (uint32_t v = 0; v < length.size(); ++v)
      if (length[v] != 0) symbol[v] = symbol_of(table, static_cast<uint16_t>(v >> (kRunBits - length[v])), length[v]);
  }

  FoundCode at(uint32_t v, int width) const {
    const uint32_t top = (v & ((1u << width) - 1)) << (kRunBits - width);
    const int l = length[top];
    if (l == 0 || l > width) return {0, 0};
    return {l, symbol[top]};
  }
};

// One AC code and its extra bits for skipping, if both lie within the width.
struct SkipStep {
  int bits;     // the code and its extra bits; 0 when they do not fit
  int advance;  // run + 1, 16 for ZRL, 64 for the end of block
};

int advance_of(int16_t symbol) {
  const int s = symbol & 15, run = symbol >> 4;
  return s != 0 ? run + 1 : run == 15 ? 16 : 64;
}

SkipStep whole_step(const CodeFinder& codes, uint32_t v, int width) {
  const FoundCode c = codes.at(v, width);
  if (c.length == 0 || c.symbol < 0 || c.symbol > 0xFF || c.length + (c.symbol & 15) > width) return {0, 0};
  return {c.length + (c.symbol & 15), advance_of(c.symbol)};
}

// The entry of `coef` or `dc` for a code of c.length bits at the top of the
// kShortBits bits v, whose symbol has s extra bits.
uint32_t value_entry(const FoundCode& c, int s, uint32_t v, uint32_t flags) {
  if (c.length + s > kShortBits) return static_cast<uint32_t>(c.length) | flags | kExtraFollows | uint32_t(s) << 16;
  const auto extra = static_cast<uint16_t>((v >> (kShortBits - c.length - s)) & ((1u << s) - 1));
  const auto value = static_cast<uint16_t>(s != 0 ? extend(extra, static_cast<int16_t>(s)) : 0);
  return static_cast<uint32_t>(c.length + s) | flags | uint32_t{value} << 16;
}

void build_short(ShortCodes& sc, const HuffmanTable& table, bool ac) {
  sc.min_length = table.min_length;
  sc.first_code = table.first_code;
  sc.code_end = table.code_end;
  sc.value_start = table.value_start;
  sc.direct_symbol = table.direct_symbol;
  sc.symbols = table.symbols;
  sc.long_from = kShortBits + 1;
  const CodeFinder codes(table);
  for (uint32_t v = 0; v < sc.coef.size(); ++v) {
    const FoundCode c = codes.at(v, kShortBits);
    sc.coef[v] = sc.dc[v] = 0;
    sc.step[v] = 0;
    // A symbol beyond a byte, which no DHT segment gives, is left to the
    // symbol by symbol way.
    if (c.length != 0 && (c.symbol < 0 || c.symbol > 0xFF)) sc.long_from = 1;
    if (c.length != 0 && c.symbol >= 0 && c.symbol <= 0xFF) {
      const int s = c.symbol & 15;
      const auto run = static_cast<uint32_t>((c.symbol >> 4) & 15);
      if (ac) {
        sc.coef[v] = value_entry(c, s, v, run << 8 | (s == 0 ? kNoCoefficient : 0));
        sc.step[v] = static_cast<uint16_t>((c.length + s) | advance_of(c.symbol) << 8);
      } else {
        const int dc_size = c.symbol <= kMaxSizeCategory ? c.symbol : 0;
        sc.dc[v] = value_entry(c, dc_size, v, 0);
      }
    }
  }
  if (!ac) return;
  for (uint32_t v = 0; v < sc.run.size(); ++v) {
    // Further codes while they fit, until the block has surely ended: an
    // end of block, or the position moved 63 on (the least position is 1,
    // so nothing further can belong to this block; the sums are kept to 63
    // to fit their six bits).
    const SkipStep first = whole_step(codes, v, kRunBits);
    int bits = first.bits;
    int advance = first.advance;
    int before_last = 0;
    while (bits != 0 && advance < 63) {
      const SkipStep next = whole_step(codes, v, kRunBits - bits);
      if (next.bits == 0) break;
      before_last = advance;
      bits += next.bits;
      advance += next.advance;
    }
    sc.run[v] = static_cast<uint16_t>(bits | std::min(advance, 63) << 4 | std::min(before_last, 63) << 10);
  }
}

template <typename T>
bool same(const T& a, const T& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

}  // namespace

CodeCaches& code_caches(EntropyDecoder& run) {
  if (run.code_caches == nullptr) run.code_caches = std::make_shared<CodeCaches>();
  return *run.code_caches;
}

const ShortCodes& short_codes(EntropyDecoder& run, const HuffmanTable& table, bool ac) {
  const size_t i = slot_of(run, table);
  auto& shorts_built = code_caches(run).shorts_built;
  ShortCodes& sc = code_caches(run).shorts[i];
  if (shorts_built[i] && sc.ac == ac && table.stamp != 0 && sc.stamp == table.stamp) return sc;
  sc.stamp = table.stamp;
  if (!shorts_built[i] || sc.ac != ac || sc.min_length != table.min_length || !same(sc.first_code, table.first_code) ||
      !same(sc.code_end, table.code_end) || !same(sc.value_start, table.value_start) ||
      !same(sc.direct_symbol, table.direct_symbol) || !same(sc.symbols, table.symbols)) {
    build_short(sc, table, ac);
    sc.ac = ac;
    shorts_built[i] = true;
  }
  return sc;
}

const LengthLookup& length_lookup(EntropyDecoder& run, const HuffmanTable& table) {
  const size_t i = slot_of(run, table);
  auto& built = code_caches(run).built;
  LengthLookup& lookup = code_caches(run).lookups[i];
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
