// The block decoders on the wide bit reader. They follow block_decoder.cpp
// step for step (the same symbols read, the same bits, the same values
// stored), with two changes that cannot alter a result: a block is cleared
// first and only its coefficients are then stored, instead of a zero being
// written at every position the run-lengths pass (every position ends up
// written exactly once either way), and the code lengths come from the
// nine-bit look-up, or a short AC code and its extra bits together from the
// eleven-bit one (the same bits taken, the same value as extend gives).
#include "jpeg/decode/wide_block_decoder.h"

#include <cstring>

#include "jpeg/decode/block_decoder.h"
#include "jpeg/decode/fixed16.h"
#include "jpeg/decode/inverse_dct.h"
#include "jpeg/decode/wide_reader.h"

namespace taviren::decode {
namespace {

struct Tables {
  const LengthLookup* dc;
  const LengthLookup* ac;
  const AcSkip* skip;
};

std::array<Tables, 3> lookups_of(const std::array<ScanPosition, 3>& positions, int count) {
  std::array<Tables, 3> t{};
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    t[static_cast<size_t>(c)] = {&length_lookup(*pos.dc_table), &length_lookup(*pos.ac_table),
                                 &ac_skip(*pos.ac_table)};
  }
  return t;
}

int16_t dc_difference(WideReader& r, const ScanPosition& pos, const Tables& t) {
  int16_t s = wide_huffman(r, *pos.dc_table, *t.dc);
  if (s > kMaxSizeCategory) s = 0;  // only a corrupt DC table holds one
  return extend(wide_bits(r, s), s);
}

int16_t dc_value(WideReader& r, const ScanPosition& pos, const Tables& t) {
  ComponentInfo& comp = *pos.component;
  comp.dc_predictor = fixed16::add(comp.dc_predictor, dc_difference(r, pos, t));
  return fixed16::wrap(int32_t{comp.dc_predictor} * pos.quant[0]);
}

// extend for s = 1..15 without the tables: the value is negative exactly
// when its top bit (bit s - 1) is clear, and then 2^s - 1 is taken off.
// Example: s = 3, bits 011 -> 3 - 7 = -4; bits 100 -> 4.
inline int16_t extend_nonzero(uint16_t v, int16_t s) {
  const int negative = ((v >> (s - 1)) & 1) ^ 1;
  return fixed16::sub(v, negative * ((1 << s) - 1));
}

// With 16 bits or more at hand (as wide_huffman wants them), the codes and
// extra bits that lie within the next kSkipBits bits go in one step; the
// others, and the reader's rarer routes, take the symbol by symbol way.
void skip_ac(WideReader& r, const ScanPosition& pos, const Tables& t) {
  for (int k = 1; k < 64;) {
    if (r.bits < 31) refill(r);
    if (r.bits >= 16) {
      const auto v = static_cast<size_t>((r.acc >> (r.bits - kSkipBits)) & ((1u << kSkipBits) - 1));
      const uint32_t run = t.skip->run[v];
      if (run != 0) {
        if (k + static_cast<int>(run >> 16) < 64) {
          r.bits -= static_cast<int>(run & 0xFF);
          k += static_cast<int>((run >> 8) & 0xFF);
        } else {  // the block ends before the last code: one code alone
          const uint16_t step = t.skip->step[v];
          r.bits -= step & 0xFF;
          k += step >> 8;
        }
        continue;
      }
    }
    const int16_t sym = wide_huffman(r, *pos.ac_table, *t.ac);
    const auto s = static_cast<int16_t>(sym & 15);
    const int run = sym >> 4;
    if (s == 0) {
      if (run != 15) return;
      k += 16;
    } else {
      k += run;
      wide_bits(r, s);
      k += 1;
    }
  }
}

void decode_block(WideReader& r, Block& block, const ScanPosition& pos, const Tables& t) {
  const int16_t* q = pos.quant;
  const int16_t dc = dc_value(r, pos, t);
  std::memset(block.data(), 0, sizeof block);
  block[0] = dc;
  int k = 1;
  while (k < 64) {
    if (r.bits < 31) refill(r);
    if (r.bits >= 16) {  // a code with its extra bits in one step
      const uint32_t e =
          t.skip->coef[static_cast<size_t>((r.acc >> (r.bits - kSkipBits)) & ((1u << kSkipBits) - 1))];
      if (e != 0) {
        r.bits -= static_cast<int>(e & 0xFF);
        const int run = static_cast<int>((e >> 8) & 15);
        if ((e & kNoCoefficient) == 0) {
          if (k + run > 63) break;  // past the block: the bits are read, the value dropped
          k += run;
          const auto a = static_cast<int16_t>(e >> 16);
          block[zigzag_order[static_cast<size_t>(k)]] = fixed16::wrap(int32_t{a} * q[k]);
          ++k;
        } else if (run == 15) {
          k += 16;
        } else {
          if (k == 1) {
            block.fill(static_cast<int16_t>(dc / 8));
            return;
          }
          break;
        }
        continue;
      }
    }
    const int16_t sym = wide_huffman(r, *pos.ac_table, *t.ac);
    const auto s = static_cast<int16_t>(sym & 15);
    const int run = sym >> 4;
    if (s != 0) {
      if (k + run > 63) {  // past the block: the bits are read, the value dropped
        wide_bits(r, s);
        break;
      }
      k += run;
      const int16_t a = extend_nonzero(wide_bits(r, s), s);
      block[zigzag_order[static_cast<size_t>(k)]] = fixed16::wrap(int32_t{a} * q[k]);
      ++k;
    } else if (run == 15) {
      k += 16;  // ZRL; the loop ends at 64 at the latest
    } else {
      if (k == 1) {  // no AC coefficient: the DC term everywhere, exactly
        block.fill(static_cast<int16_t>(dc / 8));
        return;
      }
      break;
    }
  }
  inverse_dct(block.data());
}

void decode_position(WideReader& r, int c, const ScanPosition& pos, const Tables& t) {
  auto& blocks = g.mcu.blocks[static_cast<size_t>(c)];
  for (int v = 0; v < pos.v_blocks; ++v)
    for (int h = 0; h < pos.h_blocks; ++h) decode_block(r, blocks[static_cast<size_t>(h * 4 + v)], pos, t);
}

}  // namespace

bool wide_tables_usable(const std::array<ScanPosition, 3>& positions, int count) {
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    for (const HuffmanTable* table : {pos.dc_table, pos.ac_table})
      if (table->min_length < 1 || table->min_length > 16) return false;
  }
  return true;
}

void decode_mcu_wide(const std::array<ScanPosition, 3>& positions, int count) {
  const std::array<Tables, 3> t = lookups_of(positions, count);
  WideReader r;
  resume(r);
  for (int c = 0; c < count; ++c)
    decode_position(r, c, positions[static_cast<size_t>(c)], t[static_cast<size_t>(c)]);
  sync(r);
}

namespace {

// Reads and drops every block of scan positions 1 and on, so that the reader
// stays in step with what only the luminance needs.
void skip_chroma_positions(WideReader& r, const std::array<ScanPosition, 3>& positions,
                           const std::array<Tables, 3>& t, int count) {
  for (int c = 1; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    const Tables& tc = t[static_cast<size_t>(c)];
    for (int i = 0; i < pos.h_blocks * pos.v_blocks; ++i) {
      int16_t s = wide_huffman(r, *pos.dc_table, *tc.dc);
      if (s > kMaxSizeCategory) s = 0;
      wide_bits(r, s);
      skip_ac(r, pos, tc);
    }
  }
}

}  // namespace

void decode_mcu_luma_wide(const std::array<ScanPosition, 3>& positions, int count) {
  if (count == 0) return;
  const std::array<Tables, 3> t = lookups_of(positions, count);
  WideReader r;
  resume(r);
  decode_position(r, 0, positions[0], t[0]);
  skip_chroma_positions(r, positions, t, count);
  sync(r);
}

void decode_mcu_luma_dc_wide(const std::array<ScanPosition, 3>& positions, int count) {
  if (count == 0) return;
  const std::array<Tables, 3> t = lookups_of(positions, count);
  WideReader r;
  resume(r);
  const ScanPosition& luma = positions[0];
  auto& blocks = g.mcu.blocks[0];
  for (int v = 0; v < luma.v_blocks; ++v) {
    for (int h = 0; h < luma.h_blocks; ++h) {
      blocks[static_cast<size_t>(h * 4 + v)][0] = static_cast<int16_t>(dc_value(r, luma, t[0]) / 8);
      skip_ac(r, luma, t[0]);
    }
  }
  skip_chroma_positions(r, positions, t, count);
  sync(r);
}

void decode_mcu_dc_wide(const std::array<ScanPosition, 3>& positions, int count) {
  const std::array<Tables, 3> t = lookups_of(positions, count);
  WideReader r;
  resume(r);
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    const Tables& tc = t[static_cast<size_t>(c)];
    auto& blocks = g.mcu.blocks[static_cast<size_t>(c)];
    for (int v = 0; v < pos.v_blocks; ++v) {
      for (int h = 0; h < pos.h_blocks; ++h) {
        blocks[static_cast<size_t>(h * 4 + v)][0] = static_cast<int16_t>(dc_value(r, pos, tc) / 8);
        skip_ac(r, pos, tc);
      }
    }
  }
  sync(r);
}

}  // namespace taviren::decode
