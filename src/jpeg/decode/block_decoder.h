// The three block decoders: one MCU of the scan into McuBlocks, with DC
// prediction, run-length decoding of the AC coefficients in zig-zag order,
// dequantisation and the inverse DCT.
//
// Block h * 4 + v of scan position c is the one in block column h and block
// row v; within an MCU the blocks of a component are decoded in rows, left to
// right, so a 2x2 luminance fills blocks 0, 4, 1, 5.
#pragma once

#include <array>
#include <cstdint>

namespace taviren::decode {
struct EntropyDecoder;
}

namespace taviren::decode {
struct ScanPosition;
}

namespace taviren::decode {

// Natural index of the coefficient at each zig-zag position.
inline constexpr std::array<uint8_t, 64> zigzag_order = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Every block of every component, dequantised and transformed to samples
// (16 * (sample - 128)). A block without AC coefficients is filled with its
// DC term directly, without the transform.
void decode_mcu(EntropyDecoder& run);
// The blocks of scan position 0 transformed; the others decoded only to stay
// in step, their blocks and DC predictors left alone.
void decode_mcu_luma(EntropyDecoder& run);
// Value 0 of every block: the block's mean on the scale of decode_mcu (the
// dequantised DC divided by 8); AC data decoded only to stay in step.
void decode_mcu_dc(EntropyDecoder& run);
// For an MCU of the monochrome mode whose samples nobody sees: the bits and
// the predictor moves of decode_mcu_luma, with only value 0 of each luminance
// block stored as decode_mcu_dc does, and no transform. (decode_mcu_dc is
// the same for decode_mcu.)
void decode_mcu_luma_dc(EntropyDecoder& run);

// The plain kernels of the four on the MCU's scan positions (without the
// restart check); the wide ones are in wide_block_decoder.h.
void decode_mcu_plain(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
void decode_mcu_luma_plain(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
void decode_mcu_dc_plain(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);
void decode_mcu_luma_dc_plain(EntropyDecoder& run, const std::array<ScanPosition, 3>& positions, int count);

}  // namespace taviren::decode
