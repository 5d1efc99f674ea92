// The entropy decoder's kernels: the MCU decoders and the inverse DCT, plain
// or vector, chosen once for a run (driver/kernel_tables.h).
#pragma once

#include <array>
#include <cstdint>

namespace taviren::decode {

struct EntropyDecoder;
struct ScanPosition;

struct DecodeKernels {
  // One MCU of the scan, after its restart check: the four block decoders
  // of block_decoder.h on the scan positions.
  using McuDecoder = void (*)(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
  McuDecoder decode_mcu;
  McuDecoder decode_mcu_luma;
  McuDecoder decode_mcu_dc;
  McuDecoder decode_mcu_luma_dc;

  // The inverse DCT of one block, and of two blocks at once.
  void (*inverse_dct)(int16_t* block);
  void (*inverse_dct_pair)(int16_t* first, int16_t* second);
};

}  // namespace taviren::decode
