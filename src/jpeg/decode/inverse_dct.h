// The 8x8 inverse DCT in 16-bit fixed point, rows first, then columns.
//
// Input: dequantised coefficients (quantisation values times 16), value
// r * 8 + c of vertical frequency r and horizontal frequency c. Output: the
// samples minus 128, times 16, floored rather than rounded, within 11 units
// (less than one sample level) of the exact transform.
#pragma once

#include <cstdint>

namespace taviren::decode {

struct DecodeKernels;

// In-place 1-D transform of the 8 values v[0], v[stride], ... v[7 * stride].
void idct_1d(int16_t* v, int stride);
// In-place 2-D transform of one block (64 values, row-major): the plain
// kernel, which the vector ones match bit for bit.
void inverse_dct(int16_t* block);
// inverse_dct of two blocks (the plain table's pair kernel).
void inverse_dct_pair(int16_t* first, int16_t* second);
// The table's transform of each of `count` blocks, two at a time.
void inverse_dct_blocks(const DecodeKernels& kernels, int16_t* const* blocks, int count);

}  // namespace taviren::decode
