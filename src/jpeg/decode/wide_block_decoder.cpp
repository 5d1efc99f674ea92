// The block decoders on the wide bit reader. They follow block_decoder.cpp
// step for step (the same symbols read, the same bits, the same values
// stored), with changes that cannot alter a result:
// - a block is cleared first and only its coefficients are then stored,
//   instead of a zero being written at every position the run-lengths pass
//   (every position ends up written exactly once either way);
// - a short code and its extra bits come from one look-up of the next eleven
//   bits (the same bits taken, the same value as extend gives), longer codes
//   from the nine-bit length look-up and the search of decode_huffman;
// - the blocks of an MCU are transformed two at a time (by one AVX2
//   kernel, where the table has it), each pair once both are decoded, and the last one
//   when the MCU is: a block's transform does not depend on the others, and
//   nothing reads the blocks before decode_mcu returns.
//
// The reader's changing state (register, bit count, byte pointer) lives in
// locals (HotReader) for the whole MCU and goes back into the WideReader
// only around the calls of the rarer routes, so that the hot loops keep it
// in registers.
#include "jpeg/decode/wide_block_decoder.h"

#include <cstring>

#include "common/fixed16.h"
#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/inverse_dct.h"
#include "jpeg/decode/wide_reader.h"

namespace taviren::decode {
namespace {

using Tables = McuTables;

[[gnu::noinline]] const std::array<Tables, 3>& look_up_again(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions,
                                                              int count) {
  CodeCaches& cache = code_caches(run);
  cache.count = count;
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    const auto i = static_cast<size_t>(2 * c);
    cache.tables[i] = pos.dc_table;
    cache.tables[i + 1] = pos.ac_table;
    cache.stamps[i] = pos.dc_table->stamp;
    cache.stamps[i + 1] = pos.ac_table->stamp;
    cache.t[static_cast<size_t>(c)] = {&length_lookup(run, *pos.dc_table), &length_lookup(run, *pos.ac_table),
                                       &short_codes(run, *pos.dc_table, false), &short_codes(run, *pos.ac_table, true)};
  }
  return cache.t;
}

inline const std::array<Tables, 3>& lookups_of(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count) {
  const CodeCaches& cache = code_caches(run);
  if (count != cache.count) return look_up_again(run, positions, count);
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    const auto i = static_cast<size_t>(2 * c);
    if (pos.dc_table != cache.tables[i] || pos.ac_table != cache.tables[i + 1] || pos.dc_table->stamp == 0 ||
        pos.ac_table->stamp == 0 || pos.dc_table->stamp != cache.stamps[i] ||
        pos.ac_table->stamp != cache.stamps[i + 1])
      return look_up_again(run, positions, count);
  }
  return cache.t;
}

// extend for s = 1..15 without the tables: the value is negative exactly
// when its top bit (bit s - 1) is clear, and then 2^s - 1 is taken off.
// Example: s = 3, bits 011 -> 3 - 7 = -4; bits 100 -> 4.
inline int16_t extend_nonzero(uint16_t v, int s) {
  const int negative = ((v >> (s - 1)) & 1) ^ 1;
  return fixed16::sub(v, negative * ((1 << s) - 1));
}

// The rarer routes, symbol by symbol on the WideReader: near a 0xFF that
// is left for the 16-bit reader, at the end of the input block, and for
// codes longer than the one-step look-ups cover.
[[gnu::noinline]] int16_t dc_difference_slowly(EntropyDecoder& run, WideReader& r, const ScanPosition& pos, const Tables& t) {
  int16_t s = wide_huffman(run, r, *pos.dc_table, *t.dc);
  if (s > kMaxSizeCategory) s = 0;  // only a corrupt DC table holds one
  return extend(wide_bits(run, r, s), s);
}

struct AcCode {
  int16_t symbol;
  uint16_t extra;  // its s extra bits (none for s = 0)
};

[[gnu::noinline]] AcCode ac_code_slowly(EntropyDecoder& run, WideReader& r, const ScanPosition& pos, const Tables& t) {
  const int16_t symbol = wide_huffman(run, r, *pos.ac_table, *t.ac);
  return {symbol, wide_bits(run, r, static_cast<int16_t>(symbol & 15))};
}

// The next DC difference.
[[gnu::always_inline]] inline int16_t dc_difference(EntropyDecoder& run, WideReader& r, HotReader& h, const ScanPosition& pos,
                                                    const Tables& t) {
  if (ensure(r, h, kFastBits)) {
    const uint32_t e = t.dc_short->dc[peek_short(h)];
    if (e != 0) {
      h.bits -= static_cast<int>(e & 0xFF);
      if ((e & kExtraFollows) == 0) return static_cast<int16_t>(e >> 16);
      const int s = static_cast<int>((e >> 16) & 15);
      return extend_nonzero(take_bits(h, s), s);
    }
  }
  put(r, h);
  const int16_t d = dc_difference_slowly(run, r, pos, t);
  h = take(r);
  return d;
}

// The DC term of a block, dequantised: the predictor moves by the difference.
[[gnu::always_inline]] inline int16_t dc_value(EntropyDecoder& run, WideReader& r, HotReader& h, const ScanPosition& pos,
                                               const Tables& t) {
  ComponentInfo& comp = *pos.component;
  comp.dc_predictor = fixed16::add(comp.dc_predictor, dc_difference(run, r, h, pos, t));
  return fixed16::wrap(int32_t{comp.dc_predictor} * pos.quant[0]);
}

// Reads a block's AC data without storing it: several short codes at once
// where they fit in the eleven bits, else one code with its extra bits.
[[gnu::always_inline]] inline void skip_ac(EntropyDecoder& run, WideReader& r, HotReader& h, const ScanPosition& pos,
                                           const Tables& t) {
  const ShortCodes& sc = *t.ac_short;
  for (int k = 1; k < 64;) {
    if (ensure(r, h, kFastBits)) {
      const auto v = static_cast<size_t>((h.acc >> (h.bits - kRunBits)) & ((1u << kRunBits) - 1));
      const uint16_t codes_run = sc.run[v];
      if (codes_run != 0 && k + (codes_run >> 10) < 64) {
        h.bits -= codes_run & 15;
        k += (codes_run >> 4) & 63;
        continue;
      }
      // The block ends before the last code of the run, or the extra bits
      // reach past the twelve: one code alone.
      const uint16_t step = sc.step[v >> (kRunBits - kShortBits)];
      if (step != 0) {
        h.bits -= step & 0xFF;
        k += step >> 8;
        continue;
      }
    }
    int16_t symbol;
    if (ensure(r, h, kLongBits)) {  // a longer code: searched in the 16 bits ahead
      const FoundCode c = long_code(*pos.ac_table, peek_16(h), sc.long_from);
      h.bits -= c.length + (c.symbol & 15);
      symbol = c.symbol;
    } else {
      put(r, h);
      symbol = ac_code_slowly(run, r, pos, t).symbol;
      h = take(r);
    }
    const int s = symbol & 15, zeros = symbol >> 4;
    if (s == 0) {
      if (zeros != 15) return;
      k += 16;
    } else {
      k += zeros + 1;
    }
  }
}

// Reads a block's DC bits and drops them (the predictor is left alone).
[[gnu::always_inline]] inline void skip_dc(EntropyDecoder& run, WideReader& r, HotReader& h, const ScanPosition& pos,
                                           const Tables& t) {
  if (ensure(r, h, kFastBits)) {
    const uint32_t e = t.dc_short->dc[peek_short(h)];
    if (e != 0) {
      h.bits -= static_cast<int>(e & 0xFF) + ((e & kExtraFollows) != 0 ? static_cast<int>((e >> 16) & 15) : 0);
      return;
    }
  }
  put(r, h);
  dc_difference_slowly(run, r, pos, t);
  h = take(r);
}

// One block decoded and dequantised; whether it still needs the inverse DCT
// (not a block without AC coefficients, which gets its DC term everywhere).
[[gnu::always_inline]] inline bool decode_block(EntropyDecoder& run, WideReader& r, HotReader& h, Block& block, const ScanPosition& pos,
                                                const Tables& t) {
  const int16_t* q = pos.quant;
  const int16_t dc = dc_value(run, r, h, pos, t);
  std::memset(block.data(), 0, sizeof block);
  block[0] = dc;
  const ShortCodes& sc = *t.ac_short;
  int k = 1;
  for (;;) {
    int zeros;
    int16_t a;
    bool coefficient;
    const uint32_t e = ensure(r, h, kFastBits) ? sc.coef[peek_short(h)] : 0;
    if (e != 0) {
      h.bits -= static_cast<int>(e & 0xFF);
      zeros = static_cast<int>((e >> 8) & 15);
      coefficient = (e & kNoCoefficient) == 0;
      if ((e & kExtraFollows) == 0) {
        a = static_cast<int16_t>(e >> 16);
      } else {
        const int s = static_cast<int>((e >> 16) & 15);
        a = extend_nonzero(take_bits(h, s), s);
      }
    } else if (ensure(r, h, kLongBits)) {  // a longer code: searched in the 16 bits ahead
      const FoundCode c = long_code(*pos.ac_table, peek_16(h), sc.long_from);
      h.bits -= c.length;
      const int s = c.symbol & 15;
      zeros = c.symbol >> 4;
      coefficient = s != 0;
      a = coefficient ? extend_nonzero(take_bits(h, s), s) : int16_t{0};
    } else {
      put(r, h);
      const AcCode c = ac_code_slowly(run, r, pos, t);
      h = take(r);
      const int s = c.symbol & 15;
      zeros = c.symbol >> 4;
      coefficient = s != 0;
      a = coefficient ? extend_nonzero(c.extra, s) : int16_t{0};
    }
    if (coefficient) {
      k += zeros;
      if (k > 63) break;  // past the block: the bits are read, the value dropped
      block[zigzag_order[static_cast<size_t>(k)]] = fixed16::wrap(int32_t{a} * q[k]);
      if (++k > 63) break;
    } else if (zeros == 15) {
      k += 16;  // ZRL
      if (k > 63) break;
    } else {
      if (k == 1) {  // no AC coefficient: the DC term everywhere, exactly
        block.fill(static_cast<int16_t>(dc / 8));
        return false;
      }
      break;
    }
  }
  return true;
}

// The blocks of an MCU that still need the inverse DCT. They are
// transformed two at a time as soon as two are there: the transform does not
// wait for the bits, so the processor runs it alongside the decoding of the
// next blocks, whose every step waits for the one before.
struct Pending {
  std::array<int16_t*, 2> blocks;
  int count = 0;
};

inline void add_pending(EntropyDecoder& run, Pending& pending, int16_t* block) {
  pending.blocks[static_cast<size_t>(pending.count++)] = block;
  if (pending.count == 2) {
    inverse_dct_blocks(run.kernels, pending.blocks.data(), 2);
    pending.count = 0;
  }
}

[[gnu::always_inline]] inline void decode_position(EntropyDecoder& run, WideReader& r, HotReader& h, int c, const ScanPosition& pos,
                                                   const Tables& t, Pending& pending) {
  auto& blocks = run.mcu.blocks[static_cast<size_t>(c)];
  for (int v = 0; v < pos.v_blocks; ++v) {
    for (int hb = 0; hb < pos.h_blocks; ++hb) {
      Block& block = blocks[static_cast<size_t>(hb * 4 + v)];
      if (decode_block(run, r, h, block, pos, t)) add_pending(run, pending, block.data());
    }
  }
}

// Reads and drops every block of scan positions 1 and on, so that the reader
// stays in step with what only the luminance needs.
[[gnu::always_inline]] inline void skip_chroma_positions(EntropyDecoder& run, WideReader& r, HotReader& h,
                                                         const std::array<ScanPosition, 3>& positions,
                                                         const std::array<Tables, 3>& t, int count) {
  for (int c = 1; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    const Tables& tc = t[static_cast<size_t>(c)];
    for (int i = 0; i < pos.h_blocks * pos.v_blocks; ++i) {
      skip_dc(run, r, h, pos, tc);
      skip_ac(run, r, h, pos, tc);
    }
  }
}

// Value 0 of each block of a position, the block's mean as decode_mcu_dc
// stores it; the AC data skipped.
[[gnu::always_inline]] inline void decode_position_dc(EntropyDecoder& run, WideReader& r, HotReader& h, int c, const ScanPosition& pos,
                                                      const Tables& t) {
  auto& blocks = run.mcu.blocks[static_cast<size_t>(c)];
  for (int v = 0; v < pos.v_blocks; ++v) {
    for (int hb = 0; hb < pos.h_blocks; ++hb) {
      blocks[static_cast<size_t>(hb * 4 + v)][0] = static_cast<int16_t>(dc_value(run, r, h, pos, t) / 8);
      skip_ac(run, r, h, pos, t);
    }
  }
}

}  // namespace

void decode_mcu_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count) {
  if (!wide_tables_usable(positions, count)) return decode_mcu_plain(run, positions, count);
  const std::array<Tables, 3>& t = lookups_of(run, positions, count);
  WideReader r;
  resume(run, r);
  HotReader h = take(r);
  Pending pending;
  for (int c = 0; c < count; ++c)
    decode_position(run, r, h, c, positions[static_cast<size_t>(c)], t[static_cast<size_t>(c)], pending);
  put(r, h);
  sync(run, r);
  inverse_dct_blocks(run.kernels, pending.blocks.data(), pending.count);
}

void decode_mcu_luma_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count) {
  if (!wide_tables_usable(positions, count)) return decode_mcu_luma_plain(run, positions, count);
  if (count == 0) return;
  const std::array<Tables, 3>& t = lookups_of(run, positions, count);
  WideReader r;
  resume(run, r);
  HotReader h = take(r);
  Pending pending;
  decode_position(run, r, h, 0, positions[0], t[0], pending);
  skip_chroma_positions(run, r, h, positions, t, count);
  put(r, h);
  sync(run, r);
  inverse_dct_blocks(run.kernels, pending.blocks.data(), pending.count);
}

void decode_mcu_luma_dc_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count) {
  if (!wide_tables_usable(positions, count)) return decode_mcu_luma_dc_plain(run, positions, count);
  if (count == 0) return;
  const std::array<Tables, 3>& t = lookups_of(run, positions, count);
  WideReader r;
  resume(run, r);
  HotReader h = take(r);
  decode_position_dc(run, r, h, 0, positions[0], t[0]);
  skip_chroma_positions(run, r, h, positions, t, count);
  put(r, h);
  sync(run, r);
}

void decode_mcu_dc_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count) {
  if (!wide_tables_usable(positions, count)) return decode_mcu_dc_plain(run, positions, count);
  const std::array<Tables, 3>& t = lookups_of(run, positions, count);
  WideReader r;
  resume(run, r);
  HotReader h = take(r);
  for (int c = 0; c < count; ++c)
    decode_position_dc(run, r, h, c, positions[static_cast<size_t>(c)], t[static_cast<size_t>(c)]);
  put(r, h);
  sync(run, r);
}

}  // namespace taviren::decode
