// Dynamic-Huffman deflate blocks of bytes and runs, with the zlib frame
// around them.
#include "port/png_deflate.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace taviren::port::deflate {
namespace {

constexpr size_t kSymbols = 286;  // bytes 0..255, the end of the block, lengths 257..285
constexpr size_t kEndOfBlock = 256;
constexpr size_t kMinRun = 3, kMaxRun = 258;
// A block's tokens: a byte (0..255), or a run of 3..258 times the byte
// before (256 + length - 3).
constexpr size_t kTokens = 256 + kMaxRun - kMinRun + 1;
constexpr int kLiteralLimit = 15;
constexpr int kLengthCodeLimit = 7;
constexpr size_t kLanes = 2;  // more gave no more on the machines tried
// The order in which a block's header gives the code lengths' own lengths.
constexpr std::array<uint8_t, 19> kLengthCodeOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits go out lowest first. `put` takes at most 16 bits while fewer than 32
// wait; whole 32-bit words leave as soon as they fill.
struct BitWriter {
  uint8_t* at;
  uint64_t bits;
  int count;
  void put(uint32_t value, int n) {
    bits |= static_cast<uint64_t>(value) << count;
    count += n;
    if (count >= 32) {
      const uint32_t word = static_cast<uint32_t>(bits);
      std::memcpy(at, &word, 4);  // little-endian, as the stream's bytes
      at += 4;
      bits >>= 32;
      count -= 32;
    }
  }
};

// Canonical codes for the lengths, bit-reversed to be written lowest first.
void codes_for(const uint8_t* lengths, size_t n, uint16_t* codes) {
  std::array<uint16_t, 17> per_length{};
  for (size_t s = 0; s < n; ++s) ++per_length[lengths[s]];
  per_length[0] = 0;
  std::array<uint16_t, 17> next{};
  uint32_t code = 0;
  for (size_t len = 1; len <= 16; ++len) {
    code = (code + per_length[len - 1]) << 1;
    next[len] = static_cast<uint16_t>(code);
  }
  for (size_t s = 0; s < n; ++s) {
    const int len = lengths[s];
    if (len == 0) {
      codes[s] = 0;
      continue;
    }
    uint32_t c = next[static_cast<size_t>(len)]++, reversed = 0;
    for (int b = 0; b < len; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

// The code lengths of a block's two codes as the header gives them: runs of
// zeros (17, 18) and repeats of the length before (16) shortened.
struct LengthSymbol {
  uint8_t symbol, extra, extra_bits;
};

std::vector<LengthSymbol> length_symbols(const uint8_t* lengths, size_t n) {
  std::vector<LengthSymbol> out;
  for (size_t i = 0; i < n;) {
    const uint8_t v = lengths[i];
    size_t run = 1;
    while (i + run < n && lengths[i + run] == v) ++run;
    if (v == 0 && run >= 11) {
      run = std::min<size_t>(run, 138);
      out.push_back({18, static_cast<uint8_t>(run - 11), 7});
    } else if (v == 0 && run >= 3) {
      run = std::min<size_t>(run, 10);
      out.push_back({17, static_cast<uint8_t>(run - 3), 3});
    } else if (v != 0 && run >= 4) {
      run = std::min<size_t>(run, 7);
      out.push_back({v, 0, 0});
      out.push_back({16, static_cast<uint8_t>(run - 4), 2});
    } else {
      run = 1;
      out.push_back({v, 0, 0});
    }
    i += run;
  }
  return out;
}

void reserve(BlockStream& stream, size_t more) {
  if (stream.size + more <= stream.capacity) return;
  const size_t capacity = std::max(stream.size + more, 2 * stream.capacity);
  std::unique_ptr<uint8_t[]> grown = std::make_unique_for_overwrite<uint8_t[]>(capacity);
  if (stream.size != 0) std::memcpy(grown.get(), stream.out.get(), stream.size);
  stream.out = std::move(grown);
  stream.capacity = capacity;
}

}  // namespace

void code_lengths(const uint32_t* counts, size_t n, int limit, uint8_t* lengths) {
  std::fill_n(lengths, n, uint8_t{0});
  std::vector<uint32_t> symbols;
  for (size_t s = 0; s < n; ++s)
    if (counts[s] != 0) symbols.push_back(static_cast<uint32_t>(s));
  for (size_t s = 0; symbols.size() < 2 && s < n; ++s)
    if (counts[s] == 0) symbols.push_back(static_cast<uint32_t>(s));
  const auto count_of = [counts](uint32_t s) -> uint64_t { return std::max<uint32_t>(counts[s], 1); };
  std::stable_sort(symbols.begin(), symbols.end(), [&](uint32_t a, uint32_t b) { return count_of(a) < count_of(b); });
  const size_t m = symbols.size();
  if (m < 2) return;

  // Huffman's merging with two queues: the leaves in count order, and the
  // merged nodes, which come out in count order of themselves.
  std::vector<uint64_t> weight(2 * m - 1);
  std::vector<size_t> parent(2 * m - 1, 0);
  for (size_t i = 0; i < m; ++i) weight[i] = count_of(symbols[i]);
  size_t leaf = 0, merged = m;
  for (size_t node = m; node < 2 * m - 1; ++node) {
    std::array<size_t, 2> pick{};
    for (size_t& p : pick) p = leaf < m && (merged >= node || weight[leaf] <= weight[merged]) ? leaf++ : merged++;
    weight[node] = weight[pick[0]] + weight[pick[1]];
    parent[pick[0]] = parent[pick[1]] = node;
  }
  std::vector<int> depth(2 * m - 1, 0);
  for (size_t node = 2 * m - 2; node-- > 0;) depth[node] = depth[parent[node]] + 1;

  // Too long codes are cut to the limit; the Kraft sum that then runs over
  // is brought back by lengthening the rarest shorter codes, and what it
  // falls short by is given back to the commonest ones, so the code stays
  // complete.
  const uint64_t whole = uint64_t{1} << limit;
  uint64_t kraft = 0;
  std::vector<int> len(m);
  for (size_t i = 0; i < m; ++i) {
    len[i] = std::min(depth[i], limit);
    kraft += whole >> len[i];
  }
  while (kraft > whole) {
    for (size_t i = 0; i < m && kraft > whole; ++i)
      if (len[i] < limit) {
        ++len[i];
        kraft -= whole >> len[i];
      }
  }
  for (bool changed = true; changed && kraft < whole;) {
    changed = false;
    for (size_t i = m; i-- > 0;)
      while (len[i] > 1 && kraft + (whole >> len[i]) <= whole) {
        kraft += whole >> len[i];
        --len[i];
        changed = true;
      }
  }
  for (size_t i = 0; i < m; ++i) lengths[symbols[i]] = static_cast<uint8_t>(len[i]);
}

void begin_stream(BlockStream& stream) {
  // Deflate with a 32 KB window, "fastest" in the level field; the header
  // taken as a 16-bit number is a multiple of 31.
  reserve(stream, 2);
  stream.out[stream.size++] = 0x78;
  stream.out[stream.size++] = 0x01;
  stream.adler = 1;
}

namespace {

// The length symbols of deflate and their extra bits.
struct LengthCode {
  uint16_t symbol;
  uint8_t extra_bits;
  uint8_t extra;
};

constexpr std::array<LengthCode, kMaxRun + 1> length_codes() {
  constexpr std::array<uint16_t, 29> base = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  constexpr std::array<uint8_t, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  std::array<LengthCode, kMaxRun + 1> out{};
  for (size_t i = 0; i < base.size(); ++i) {
    const size_t end = i + 1 < base.size() ? base[i + 1] : kMaxRun + 1;
    for (size_t len = base[i]; len < end && len <= kMaxRun; ++len)
      out[len] = {static_cast<uint16_t>(257 + i), extra[i], static_cast<uint8_t>(len - base[i])};
  }
  return out;
}
constexpr std::array<LengthCode, kMaxRun + 1> kLengthCodes = length_codes();

// Bytes and runs of the byte before, greedily: a run is taken wherever the
// next three bytes repeat the one before them. Runs stay inside the block.
// Most of a photograph's bytes begin no run: sixteen at a time are checked
// for a start and, where none is, taken as they are.
size_t tokenize(const uint8_t* data, size_t size, uint16_t* tokens) {
  size_t n = 0, i = 0;
  if (size > 0) tokens[n++] = data[i++];
  while (i < size) {
#if defined(__SSE2__)
    // n <= i, so the 16 tokens stored stay inside the block's size.
    if (i + 32 <= size) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 16));
      const __m128i next_before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + 15));
      const uint32_t same = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before))) |
                            (static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(next, next_before))) << 16);
      const uint32_t starts = same & (same >> 1) & (same >> 2) & 0xFFFF;
      const __m128i zero = _mm_setzero_si128();
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tokens + n), _mm_unpacklo_epi8(here, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(tokens + n + 8), _mm_unpackhi_epi8(here, zero));
      const size_t plain = starts == 0 ? 16 : static_cast<size_t>(__builtin_ctz(starts));
      n += plain;
      i += plain;
      if (plain == 16) continue;
    }
#endif
    const uint8_t before = data[i - 1];
    if (i + kMinRun <= size && data[i] == before && data[i + 1] == before && data[i + 2] == before) {
      const size_t most = std::min(kMaxRun, size - i);
      size_t len = kMinRun;
      while (len < most && data[i + len] == before) ++len;
      tokens[n++] = static_cast<uint16_t>(256 + len - kMinRun);
      i += len;
    } else {
      tokens[n++] = data[i++];
    }
  }
  return n;
}

template <typename T>
void grow(std::unique_ptr<T[]>& buffer, size_t& capacity, size_t wanted) {
  if (capacity >= wanted) return;
  buffer = std::make_unique_for_overwrite<T[]>(wanted);
  capacity = wanted;
}

}  // namespace

void add_block(BlockStream& stream, const uint8_t* data, size_t size, bool last) {
  grow(stream.tokens, stream.token_capacity, size);
  const size_t count = tokenize(data, size, stream.tokens.get());
  const uint16_t* tokens = stream.tokens.get();

  // The tokens are counted, and later coded, as kLanes stretches side by
  // side: each stretch's own count gives its length in bits, so every
  // stretch can be coded at once from where the one before will end.
  const size_t lanes = count >= 4096 ? kLanes : 1;
  const size_t stretch = count / lanes;
  std::array<std::array<uint32_t, kTokens>, kLanes> part{};
  for (size_t j = 0; j < stretch; ++j)
    for (size_t k = 0; k < lanes; ++k) ++part[k][tokens[k * stretch + j]];
  for (size_t j = lanes * stretch; j < count; ++j) ++part[lanes - 1][tokens[j]];
  std::array<uint32_t, kSymbols> counts{};
  for (size_t t = 0; t < kTokens; ++t) {
    const size_t symbol = t < 256 ? t : kLengthCodes[t - 256 + kMinRun].symbol;
    for (size_t k = 0; k < kLanes; ++k) counts[symbol] += part[k][t];
  }
  counts[kEndOfBlock] = 1;

  // The literal and length code, then a distance code of two 1-bit codes:
  // every run is at distance 1, code 0 (a complete code is welcome
  // everywhere). Unused lengths at the end are left out of the header.
  std::array<uint8_t, kSymbols> lengths{};
  code_lengths(counts.data(), kSymbols, kLiteralLimit, lengths.data());
  size_t used = kSymbols;
  while (used > 257 && lengths[used - 1] == 0) --used;
  std::array<uint16_t, kSymbols> codes{};
  codes_for(lengths.data(), kSymbols, codes.data());
  std::array<uint8_t, kSymbols + 2> sent{};
  std::copy_n(lengths.begin(), used, sent.begin());
  sent[used] = sent[used + 1] = 1;

  const std::vector<LengthSymbol> header = length_symbols(sent.data(), used + 2);
  std::array<uint32_t, 19> header_counts{};
  for (const LengthSymbol& h : header) ++header_counts[h.symbol];
  std::array<uint8_t, 19> header_lengths{};
  code_lengths(header_counts.data(), 19, kLengthCodeLimit, header_lengths.data());
  std::array<uint16_t, 19> header_codes{};
  codes_for(header_lengths.data(), 19, header_codes.data());
  size_t given = 19;
  while (given > 4 && header_lengths[kLengthCodeOrder[given - 1]] == 0) --given;

  // At most 21 bits a token (a 15-bit length code, 5 extra bits and the
  // distance), and the header; 8 more for the last word.
  reserve(stream, count * 3 + 1024);
  BitWriter w{stream.out.get() + stream.size, stream.bits, stream.bit_count};
  w.put(last ? 1 : 0, 1);
  w.put(2, 2);  // dynamic Huffman codes
  w.put(static_cast<uint32_t>(used - 257), 5);
  w.put(1, 5);  // 2 distance codes
  w.put(static_cast<uint32_t>(given - 4), 4);
  for (size_t k = 0; k < given; ++k) w.put(header_lengths[kLengthCodeOrder[k]], 3);
  for (const LengthSymbol& h : header) {
    w.put(header_codes[h.symbol], header_lengths[h.symbol]);
    if (h.extra_bits != 0) w.put(h.extra, h.extra_bits);
  }

  // Every token's whole code, at most 21 bits, and its length above them.
  std::array<uint32_t, kTokens> entry{};
  for (size_t t = 0; t < kTokens; ++t) {
    if (t < 256) {
      entry[t] = codes[t] | (static_cast<uint32_t>(lengths[t]) << 24);
      continue;
    }
    const LengthCode& l = kLengthCodes[t - 256 + kMinRun];
    const uint32_t bits = lengths[l.symbol] + l.extra_bits + 1u;  // the distance code is a 0 bit
    entry[t] = (codes[l.symbol] | (static_cast<uint32_t>(l.extra) << lengths[l.symbol])) | (bits << 24);
  }

  // The tokens. Stretch 0 goes straight into the stream, the others into
  // scratch space that starts at the bit position the stretch before ends
  // at; they are then copied behind it, the byte they share joined. Two
  // codes of at most 21 bits fit beside the fewer than 8 bits left after
  // each store of whole bytes.
  for (; w.count >= 8; w.count -= 8, w.bits >>= 8) *w.at++ = static_cast<uint8_t>(w.bits);
  std::array<uint64_t, kLanes> start_bit{};  // from w.at
  start_bit[0] = static_cast<uint64_t>(w.count);
  for (size_t k = 1; k < lanes; ++k) {
    uint64_t stretch_bits = 0;
    for (size_t t = 0; t < kTokens; ++t) stretch_bits += static_cast<uint64_t>(part[k - 1][t]) * (entry[t] >> 24);
    start_bit[k] = start_bit[k - 1] + stretch_bits;
  }
  const size_t scratch_bytes = stretch * 3 + 16;
  grow(stream.scratch, stream.scratch_capacity, scratch_bytes * (kLanes - 1));
  struct Lane {
    const uint16_t* tokens;
    uint8_t* at;
    uint64_t bits;
    int count;
  };
  std::array<Lane, kLanes> lane{};
  for (size_t k = 0; k < lanes; ++k) {
    lane[k].tokens = tokens + k * stretch;
    lane[k].at = k == 0 ? w.at : stream.scratch.get() + (k - 1) * scratch_bytes;
    lane[k].bits = k == 0 ? w.bits : 0;
    lane[k].count = static_cast<int>(start_bit[k] % 8);
  }
  const auto code = [&entry](Lane& l, size_t j) {
    const uint32_t e0 = entry[l.tokens[j]], e1 = entry[l.tokens[j + 1]];
    l.bits |= static_cast<uint64_t>(e0 & 0xFFFFFF) << l.count;
    l.count += static_cast<int>(e0 >> 24);
    l.bits |= static_cast<uint64_t>(e1 & 0xFFFFFF) << l.count;
    l.count += static_cast<int>(e1 >> 24);
    std::memcpy(l.at, &l.bits, 8);
    l.at += l.count >> 3;
    l.bits >>= l.count & ~7;
    l.count &= 7;
  };
  size_t j = 0;
  if (lanes == kLanes)
    for (; j + 2 <= stretch; j += 2)
      for (Lane& l : lane) code(l, j);
  uint8_t* const base = w.at;
  uint64_t end_bit = 0;
  for (size_t k = 0; k < lanes; ++k) {
    uint8_t* const first = k == 0 ? base : stream.scratch.get() + (k - 1) * scratch_bytes;
    Lane& l = lane[k];
    const size_t end = k + 1 == lanes ? count - k * stretch : stretch;
    for (size_t r = lanes == kLanes ? j : 0; r < end; ++r) {
      // One token at a time: 21 bits beside fewer than 8.
      const uint32_t e = entry[l.tokens[r]];
      l.bits |= static_cast<uint64_t>(e & 0xFFFFFF) << l.count;
      l.count += static_cast<int>(e >> 24);
      for (; l.count >= 8; l.count -= 8, l.bits >>= 8) *l.at++ = static_cast<uint8_t>(l.bits);
    }
    end_bit = (start_bit[k] / 8 + static_cast<uint64_t>(l.at - first)) * 8 + static_cast<uint64_t>(l.count);
    if (l.count > 0) *l.at++ = static_cast<uint8_t>(l.bits);  // nothing above its bits
    if (k == 0) continue;
    // Stretch k begins in the byte where stretch k - 1 ends, or in a new one.
    uint8_t* const to = base + start_bit[k] / 8;
    const size_t bytes = static_cast<size_t>(l.at - first);
    if (bytes == 0) continue;
    const uint8_t shared = start_bit[k] % 8 != 0 ? to[0] : 0;
    std::memcpy(to, first, bytes);
    to[0] = static_cast<uint8_t>(to[0] | shared);
  }
  w.at = base + end_bit / 8;
  w.count = static_cast<int>(end_bit % 8);
  w.bits = w.count > 0 ? *w.at : 0;
  w.put(codes[kEndOfBlock], lengths[kEndOfBlock]);

  stream.adler = libdeflate_adler32(stream.adler, data, size);
  for (; w.count >= 8; w.count -= 8, w.bits >>= 8) *w.at++ = static_cast<uint8_t>(w.bits);
  if (last) {
    if (w.count > 0) *w.at++ = static_cast<uint8_t>(w.bits);
    w.bits = 0;
    w.count = 0;
    for (int shift = 24; shift >= 0; shift -= 8) *w.at++ = static_cast<uint8_t>(stream.adler >> shift);
  }
  stream.bits = w.bits;
  stream.bit_count = w.count;
  stream.size = static_cast<size_t>(w.at - stream.out.get());
}

}  // namespace taviren::port::deflate
