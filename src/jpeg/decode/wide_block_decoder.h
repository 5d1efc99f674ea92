// The block decoders on the wide bit reader: the fast tables' kernels of the
// four operations of block_decoder.h, with the same results in McuBlocks,
// DecoderState and InputBuffer. Each falls back to the plain kernel for an
// MCU whose tables the wide look-ups do not cover.
#pragma once

#include <array>

#include "jpeg/decode/scan_positions.h"

namespace taviren::decode {
struct EntropyDecoder;
}

namespace taviren::decode {

// Whether every table the positions use has a code length the wide reader's
// look-ups cover (1..16, as the scan header ensures). In line: asked for
// every MCU, since it is a question about the data, not the processor.
inline bool wide_tables_usable(const std::array<ScanPosition, 3>& positions, int count) {
  for (int c = 0; c < count; ++c) {
    const ScanPosition& pos = positions[static_cast<size_t>(c)];
    for (const HuffmanTable* table : {pos.dc_table, pos.ac_table})
      if (table->min_length < 1 || table->min_length > 16) return false;
  }
  return true;
}

void decode_mcu_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
void decode_mcu_luma_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
void decode_mcu_dc_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
void decode_mcu_luma_dc_wide(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);

}  // namespace taviren::decode
