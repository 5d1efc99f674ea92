// The block decoders of one MCU. All arithmetic is 16-bit: the DC predictor
// wraps, and a coefficient times its quantisation entry keeps the low 16 bits.
//
// Corrupt data stays inside the block:
// - a DC size category above 15 (only a corrupt DC table holds one) reads no
//   bits and gives a difference of 0;
// - a run of zeros that would carry the position past 63 zeroes the rest of
//   the block and ends it; the coefficient's bits are still read and the
//   coefficient is dropped. A ZRL past 63 ends the block the same way.
#include "jpeg/decode/block_decoder.h"

#include <algorithm>

#include "common/fixed16.h"
#include "jpeg/decode/bit_reader.h"
#include "jpeg/decode/huffman_decode.h"
#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/inverse_dct.h"
#include "jpeg/decode/scan_positions.h"

namespace taviren::decode {
namespace {

// The next DC difference of a block.
int16_t decode_dc_difference(EntropyDecoder& run, const HuffmanTable& table) {
  int16_t s = decode_huffman(run, table);
  if (s > kMaxSizeCategory) s = 0;
  return extend(get_bits(run, s), s);
}

// The DC term of a block, dequantised: the predictor moves by the difference.
int16_t decode_dc(EntropyDecoder& run, const ScanPosition& pos) {
  ComponentInfo& comp = *pos.component;
  comp.dc_predictor = fixed16::add(comp.dc_predictor, decode_dc_difference(run, *pos.dc_table));
  return fixed16::wrap(int32_t{comp.dc_predictor} * pos.quant[0]);
}

// Reads a block's AC data without storing it.
void skip_ac(EntropyDecoder& run, const HuffmanTable& table) {
  for (int k = 1; k < 64;) {
    const int16_t t = decode_huffman(run, table);
    const auto s = static_cast<int16_t>(t & 15);
    const int r = t >> 4;
    if (s == 0) {
      if (r != 15) return;  // end of block
      k += 16;
    } else {
      k += r;
      get_bits(run, s);
      k += 1;
    }
  }
}

// Skips a whole block: its DC bits too, without touching the predictor.
void skip_block(EntropyDecoder& run, const ScanPosition& pos) {
  int16_t s = decode_huffman(run, *pos.dc_table);
  if (s > kMaxSizeCategory) s = 0;
  get_bits(run, s);
  skip_ac(run, *pos.ac_table);
}

void zero_from(Block& block, int k) {
  for (; k < 64; ++k) block[zigzag_order[static_cast<size_t>(k)]] = 0;
}

// One block decoded, dequantised and transformed. Every position is written
// exactly once, so nothing of the previous MCU remains.
void decode_block(EntropyDecoder& run, Block& block, const ScanPosition& pos) {
  const int16_t* q = pos.quant;
  block[0] = decode_dc(run, pos);
  int k = 1;
  while (k < 64) {
    const int16_t t = decode_huffman(run, *pos.ac_table);
    const auto s = static_cast<int16_t>(t & 15);
    const int r = t >> 4;
    if (s != 0) {
      if (k + r > 63) {  // the coefficient would land past the block
        zero_from(block, k);
        get_bits(run, s);
        break;
      }
      for (const int end = k + r; k < end; ++k) block[zigzag_order[static_cast<size_t>(k)]] = 0;
      const int16_t a = extend(get_bits(run, s), s);
      block[zigzag_order[static_cast<size_t>(k)]] = fixed16::wrap(int32_t{a} * q[k]);
      ++k;
    } else if (r == 15) {  // ZRL: sixteen zeros, or what is left of the block
      for (const int end = std::min(k + 16, 64); k < end; ++k) block[zigzag_order[static_cast<size_t>(k)]] = 0;
    } else {  // end of block
      if (k == 1) {
        // No AC coefficient: every sample is the DC term, B[0] / 8. Exact,
        // since B[0] is a multiple of 16; it also avoids the transform's
        // flooring (DC 4 * 256 = 1024 gives 128 here, 127 through it).
        block.fill(static_cast<int16_t>(block[0] / 8));
        return;
      }
      zero_from(block, k);
      break;
    }
  }
  run.kernels.inverse_dct(block.data());
}

void decode_position(EntropyDecoder& run, int c, const ScanPosition& pos) {
  auto& blocks = run.mcu.blocks[static_cast<size_t>(c)];
  for (int v = 0; v < pos.v_blocks; ++v)
    for (int h = 0; h < pos.h_blocks; ++h) decode_block(run, blocks[static_cast<size_t>(h * 4 + v)], pos);
}

using Positions = std::array<ScanPosition, 3>;

}  // namespace

void decode_mcu_plain(EntropyDecoder& run, const Positions& positions, int count) {
  for (int c = 0; c < count; ++c) decode_position(run, c, positions[static_cast<size_t>(c)]);
}

void decode_mcu_luma_plain(EntropyDecoder& run, const Positions& positions, int count) {
  if (count == 0) return;
  decode_position(run, 0, positions[0]);
  for (int c = 1; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    for (int i = 0; i < pos.h_blocks * pos.v_blocks; ++i) skip_block(run, pos);
  }
}

void decode_mcu_luma_dc_plain(EntropyDecoder& run, const Positions& positions, int count) {
  if (count == 0) return;
  const ScanPosition& luma = positions[0];
  auto& blocks = run.mcu.blocks[0];
  for (int v = 0; v < luma.v_blocks; ++v) {
    for (int h = 0; h < luma.h_blocks; ++h) {
      blocks[static_cast<size_t>(h * 4 + v)][0] = static_cast<int16_t>(decode_dc(run, luma) / 8);
      skip_ac(run, *luma.ac_table);
    }
  }
  for (int c = 1; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    for (int i = 0; i < pos.h_blocks * pos.v_blocks; ++i) skip_block(run, pos);
  }
}

void decode_mcu_dc_plain(EntropyDecoder& run, const Positions& positions, int count) {
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    auto& blocks = run.mcu.blocks[static_cast<size_t>(c)];
    for (int v = 0; v < pos.v_blocks; ++v) {
      for (int h = 0; h < pos.h_blocks; ++h) {
        // The DC term of the inverse DCT is the coefficient divided by 8,
        // so this is the block's mean on the scale of decode_mcu; exact,
        // since the dequantised DC is a multiple of 16.
        blocks[static_cast<size_t>(h * 4 + v)][0] = static_cast<int16_t>(decode_dc(run, pos) / 8);
        skip_ac(run, *pos.ac_table);
      }
    }
  }
}

namespace {

// Each of the four: the restart check, then the table's kernel on the scan
// positions.
void decode_with(EntropyDecoder& run, DecodeKernels::McuDecoder kernel) {
  check_restart(run);
  Positions positions;
  const int count = scan_positions(run, positions);
  kernel(run, positions, count);
}

}  // namespace

void decode_mcu(EntropyDecoder& run) { decode_with(run, run.kernels.decode_mcu); }
void decode_mcu_luma(EntropyDecoder& run) { decode_with(run, run.kernels.decode_mcu_luma); }
void decode_mcu_luma_dc(EntropyDecoder& run) { decode_with(run, run.kernels.decode_mcu_luma_dc); }
void decode_mcu_dc(EntropyDecoder& run) { decode_with(run, run.kernels.decode_mcu_dc); }

}  // namespace taviren::decode
