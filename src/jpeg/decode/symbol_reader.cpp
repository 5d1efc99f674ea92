// The symbol reader's look-ups, its window onto the file and its loop over
// MCUs.
#include "jpeg/decode/symbol_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>

#include "common/fixed16.h"
#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/wide_reader.h"

namespace taviren::decode {
namespace {

constexpr uint32_t kPeekMask = (1u << kSymbolBits) - 1;
// A window of this many bytes: a few hundred reads for a large scan, and
// small enough to stay in the cache beside the look-ups.
constexpr size_t kWindowBytes = size_t{64} << 10;

// What the 12-bit values give: the first code at their top as
// decode_huffman finds it, and its symbol (length 0: no code within 12 bits).
struct FirstCodes {
  std::array<uint8_t, 1 << kSymbolBits> length{};
  std::array<int16_t, 1 << kSymbolBits> symbol{};

  explicit FirstCodes(const HuffmanTable& t) {
    for (uint32_t v = 0; v <= kPeekMask; ++v) {
      for (int l = t.min_length; l >= 1 && l <= kSymbolBits; ++l) {
        const auto code = static_cast<uint16_t>(v >> (kSymbolBits - l));
        if (code < t.code_end[static_cast<size_t>(l - 1)]) {
          length[v] = static_cast<uint8_t>(l);
          symbol[v] = symbol_of(t, code, l);
          break;
        }
      }
    }
  }

  // The code at the top of the `width` low bits of v, if it lies within
  // them: the comparisons of the lengths up to `width` see only those bits,
  // so it is the look-up of the bits moved to the top.
  bool at(uint32_t v, int width, int& l, int& symbol_out) const {
    if (width <= 0) return false;
    const uint32_t top = (v & ((1u << width) - 1)) << (kSymbolBits - width);
    l = length[top];
    symbol_out = symbol[top];
    return l != 0 && l <= width;
  }
};

// How far an AC symbol moves the zig-zag position: run + 1 for a
// coefficient, 16 for ZRL, and the end of block for any other symbol without
// magnitude bits (as the block decoders take it).
constexpr int kEndOfBlock = 63;
int advance_of(int symbol) {
  const int s = symbol & 15, r = symbol >> 4;
  return s != 0 ? r + 1 : r == 15 ? 16 : kEndOfBlock;
}

// A code and its symbol as decode_huffman finds them in the 16 bits ahead,
// searching every length from min_length on; none within the 16 bits is
// the case decode_huffman gives symbol 0 for, after all 16 bits.
struct LongCode {
  int length;
  int symbol;
  bool found;
};
LongCode search_code(const HuffmanTable& t, uint32_t peek) {
  for (int l = t.min_length; l >= 1 && l <= 16; ++l) {
    const auto code = static_cast<uint16_t>(peek >> (16 - l));
    if (code < t.code_end[static_cast<size_t>(l - 1)]) return {l, symbol_of(t, code, l), true};
  }
  return {16, 0, false};
}

// The low bits of a word above its top `count` bits cleared: 0 for none.
inline uint64_t count_mask(int count) { return count <= 0 ? 0 : ~uint64_t{0} << (64 - count); }

// extend for s = 1..15: negative exactly when the top bit is clear, and
// then 2^s - 1 is taken off. Example: s = 3, bits 011 -> 3 - 7 = -4.
inline int16_t extend_bits(uint16_t v, int s) {
  const int negative = ((v >> (s - 1)) & 1) ^ 1;
  return fixed16::sub(v, negative * ((1 << s) - 1));
}

void move_window(SymbolBytes& b, int64_t at) {
  b.offset = at;
  if (b.memory != nullptr) {
    b.bytes = b.memory + std::min(at, b.memory_size);
    b.size = at < b.memory_size ? static_cast<size_t>(b.memory_size - at) : 0;
    return;
  }
  size_t got = 0;
  while (got < b.capacity) {
    const ssize_t n = pread(b.handle, b.buffer.get() + got, b.capacity - got, static_cast<off_t>(at + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  b.bytes = b.buffer.get();
  b.size = got;
}

// The reader's changing state, kept in locals for the loop. The unread
// bits stand at the top of `buf`, the first one highest; below them may
// stand bits of bytes not yet counted, which are those bytes' own (a load
// takes whole bytes and ORs the next one in part, which the next load puts
// in the same place again), or zeros.
struct Hot {
  const uint8_t* p;
  const uint8_t* end;
  uint64_t buf;
  int count;
  uint64_t fed;

  uint64_t position() const { return fed * 8 - static_cast<uint64_t>(count); }
  uint32_t peek() const { return static_cast<uint32_t>(buf >> (64 - kSymbolBits)); }
  uint32_t peek_16() const { return static_cast<uint32_t>(buf >> 48); }
  void drop(int n) {
    buf <<= n;
    count -= n;
  }
  // n = 1..16.
  uint16_t take(int n) {
    const auto v = static_cast<uint16_t>(buf >> (64 - n));
    drop(n);
    return v;
  }
  void add_byte(uint8_t b) {
    buf |= uint64_t{b} << (56 - count);
    count += 8;
    fed += 1;
  }
};

int64_t offset_of(const SymbolReader& r, const uint8_t* p) { return r.source->offset + (p - r.source->bytes); }

// Where the data ends: from here on the reader reads 0 bits.
void data_ends(SymbolReader& r, Hot& h) {
  r.data_end = h.fed * 8;
  r.marker_at = offset_of(r, h.p);
  h.end = h.p;
}

// Byte by byte: a 0xFF with the stuffed zero after it (which is dropped),
// the window moved on where it holds too few bytes, and zeros past the end
// of the data.
[[gnu::noinline]] Hot refill_slow(Hot h, SymbolReader& r) {
  while (h.count <= 56) {
    uint8_t b = 0;
    if (r.data_end == UINT64_MAX) {
      if (h.end - h.p < 2 && (h.p == h.end || *h.p == 0xFF)) {
        move_window(*r.source, offset_of(r, h.p));
        h.p = r.source->bytes;
        h.end = h.p + r.source->size;
        if (h.end - h.p < 2 && (h.p == h.end || *h.p == 0xFF)) data_ends(r, h);
      }
      if (h.p < h.end) {
        b = *h.p;
        if (b != 0xFF) {
          h.p += 1;
        } else if (h.p[1] == 0x00) {
          if (r.stuffed != nullptr && offset_of(r, h.p) < r.noted_below) r.stuffed->push_back(offset_of(r, h.p));
          h.p += 2;
        } else {
          data_ends(r, h);
          b = 0;
        }
      }
    }
    if (r.data_end != UINT64_MAX) {
      // Past the end nothing of the bytes ahead may stand below the bits.
      h.buf &= count_mask(h.count);
    }
    h.add_byte(b);
  }
  return h;
}

// At least 32 bits unread afterwards: a code and its magnitude bits take at
// most 31. The next eight bytes at once when none of them is 0xFF (the
// test may see one that is not there, never miss one), leaving 56 to 63.
inline void refill(Hot& h, SymbolReader& r) {
  if (h.count >= 32) return;
  if (h.end - h.p >= 8) {
    const uint64_t v = load_8(h.p);
    if (((~v - 0x0101010101010101ull) & v & 0x8080808080808080ull) == 0) {
      const int n = (63 - h.count) >> 3;  // 4..7 bytes
      h.buf |= v >> h.count;
      h.p += n;
      h.fed += static_cast<uint64_t>(n);
      h.count += 8 * n;
      return;
    }
  }
  h = refill_slow(h, r);
}

// A block's DC difference, and whether the 16-bit reader does anything out
// of the ordinary there.
struct Difference {
  int16_t value;
  bool odd;
};
inline Difference dc_difference(Hot& h, SymbolReader& r, const SymbolTable& t) {
  refill(h, r);
  const uint16_t e = t.code[h.peek()];
  int size;
  if (e != 0) {
    h.drop(e & 15);
    size = (e >> 4) & 15;
  } else {
    const LongCode c = search_code(*t.table, h.peek_16());
    h.drop(c.length);
    if (!c.found || c.symbol < 0 || c.symbol > kMaxSizeCategory) return {0, true};
    size = c.symbol;
  }
  if (size == 0) return {0, false};
  return {extend_bits(h.take(size), size), false};
}

// A block's AC data, read and dropped; whether it was read out of the
// ordinary.
inline bool skip_ac(Hot& h, SymbolReader& r, const SymbolTable& t) {
  int k = 1;
  for (;;) {
    refill(h, r);
    const uint32_t v = h.peek();
    const uint16_t e = t.run[v];
    if (e != 0 && k + (e >> 10) < 64) {
      h.drop(e & 15);
      const int a = (e >> 4) & 63;
      if (a == kEndOfBlock) return false;
      k += a;
      if (k < 64) continue;
      return k > 64;
    }
    int symbol;
    const uint16_t c = t.code[v];
    if (c != 0) {
      h.drop(c & 15);
      symbol = c >> 8;
    } else {
      const LongCode l = search_code(*t.table, h.peek_16());
      h.drop(l.length);
      if (!l.found || l.symbol < 0 || l.symbol > 0xFF) return true;
      symbol = l.symbol;
    }
    const int s = symbol & 15, zeros = symbol >> 4;
    if (s != 0) {
      h.drop(s);  // the magnitude bits, dropped
      k += zeros;
      if (k > 63) return true;
      if (++k > 63) return false;
    } else if (zeros == 15) {
      k += 16;
      if (k >= 64) return k > 64;
    } else {
      return false;  // end of block
    }
  }
}

}  // namespace

void build_symbol_table(SymbolTable& out, const HuffmanTable& table, bool ac) {
  out.table = &table;
  const FirstCodes first(table);
  for (uint32_t v = 0; v <= kPeekMask; ++v) {
    const int l = first.length[v];
    const int symbol = first.symbol[v];
    out.code[v] = 0;
    out.run[v] = 0;
    if (l == 0) continue;
    if (!ac) {
      if (symbol >= 0 && symbol <= kMaxSizeCategory) out.code[v] = static_cast<uint16_t>(l | symbol << 4);
      continue;
    }
    if (symbol < 0 || symbol > 0xFF) continue;
    out.code[v] = static_cast<uint16_t>(l | symbol << 8);
    // Further codes while they fit and the sum stays below what one block
    // can hold, or the last one is the end of block.
    int bits = l + (symbol & 15);
    if (bits > kSymbolBits) continue;
    int advance = advance_of(symbol);
    int before_last = 0;
    while (advance != kEndOfBlock) {
      int nl, ns;
      if (!first.at(v, kSymbolBits - bits, nl, ns) || ns < 0 || ns > 0xFF) break;
      const int nbits = nl + (ns & 15);
      if (bits + nbits > kSymbolBits) break;
      const int na = advance_of(ns);
      if (na != kEndOfBlock && advance + na > 62) break;
      before_last = advance;
      bits += nbits;
      advance = na == kEndOfBlock ? kEndOfBlock : advance + na;
    }
    out.run[v] = static_cast<uint16_t>(bits | advance << 4 | before_last << 10);
  }
}

void make_room(BlockRecords& out, size_t blocks) {
  if (out.count + blocks <= out.start.room) return;
  const size_t room = std::max(out.count + blocks, out.start.room + out.start.room / 2 + 1024);
  out.start.reserve(room, out.count);
  out.dc.reserve(room, out.count);
}

bool open_symbol_bytes(SymbolBytes& out, const uint8_t* memory, int64_t memory_size, int handle) {
  out.memory = memory;
  out.memory_size = memory_size;
  out.handle = handle;
  out.size = 0;
  if (memory != nullptr) return true;
  out.buffer.reset(new (std::nothrow) uint8_t[kWindowBytes]);
  out.capacity = out.buffer ? kWindowBytes : 0;
  return out.buffer != nullptr;
}

void start_symbol_reader(SymbolReader& reader, SymbolBytes& source, int64_t at) {
  reader = SymbolReader{};
  reader.source = &source;
  reader.at = at;
  move_window(source, at);
  reader.p = source.bytes;
  reader.end = source.bytes + source.size;
}

void move_symbol_reader(SymbolReader& reader, SymbolBytes& source) {
  reader.source = &source;
  move_window(source, reader.at);
  reader.p = source.bytes;
  reader.end = reader.data_end == UINT64_MAX ? source.bytes + source.size : reader.p;
}

size_t read_mcus(SymbolReader& reader, const SymbolLayout& layout, BlockRecords& out, int64_t stop, size_t most) {
  Hot h{reader.p, reader.end, reader.acc, reader.bits, reader.fed};
  std::array<int16_t, 3> predictors = reader.predictors;
  const int blocks = layout.blocks;
  size_t mcus = 0;
  while (mcus < most && offset_of(reader, h.p) < stop) {
    make_room(out, static_cast<size_t>(blocks));
    const size_t first = out.count;
    uint32_t* start = &out.start[first];
    int16_t* dc = &out.dc[first];
    for (int b = 0; b < blocks; ++b) {
      start[b] = static_cast<uint32_t>(h.position());
      const Difference diff = dc_difference(h, reader, *layout.dc[static_cast<size_t>(b)]);
      int16_t& predictor = predictors[layout.position[static_cast<size_t>(b)]];
      predictor = fixed16::add(predictor, diff.value);
      dc[b] = predictor;
      if (skip_ac(h, reader, *layout.ac[static_cast<size_t>(b)]) || diff.odd)
        out.irregular.push_back(first + static_cast<size_t>(b));
    }
    out.count = first + static_cast<size_t>(blocks);
    ++mcus;
    if (h.position() > reader.data_end) {
      // Bits the data does not hold: what the 16-bit reader meets there is
      // for it to say.
      if (out.irregular.empty() || out.irregular.back() < first) out.irregular.push_back(first);
      break;
    }
  }
  out.end = static_cast<uint32_t>(h.position());
  reader.p = h.p;
  reader.end = h.end;
  reader.acc = h.buf;
  reader.bits = h.count;
  reader.fed = h.fed;
  reader.at = offset_of(reader, h.p);
  reader.predictors = predictors;
  return mcus;
}

}  // namespace taviren::decode
