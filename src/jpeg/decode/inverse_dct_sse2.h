// The inverse DCT with SSE2: the eight 1-D transforms of a pass side by side
// in the eight 16-bit lanes of a register. Only built where SSE2 exists.
#pragma once

#include <cstdint>

namespace taviren::decode {

// Same result as inverse_dct, bit for bit.
void inverse_dct_sse2(int16_t* block);
// inverse_dct_sse2 of two blocks (the SSE2 table's pair kernel).
void inverse_dct_sse2_pair(int16_t* first, int16_t* second);

}  // namespace taviren::decode
