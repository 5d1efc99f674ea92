// The inverse DCT with AVX2: two blocks side by side, one in each 128-bit
// half of a register. Only built for x86-64; only the AVX2 kernel table
// holds it.
#pragma once

#include <cstdint>

namespace taviren::decode {

// Same result as inverse_dct on each of the two blocks, bit for bit.
void inverse_dct_avx2_pair(int16_t* first, int16_t* second);

}  // namespace taviren::decode
