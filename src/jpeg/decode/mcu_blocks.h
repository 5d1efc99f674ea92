// McuBlocks: the blocks of one MCU. Block h * 4 + v of a component is the one
// in block column h and block row v, so a 4x4-sampled component fits.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

using Block = std::array<int16_t, 64>;  // natural row-major order

struct McuBlocks {
  // [scan position][block][value]; values are 16 * (sample - 128)
  std::array<std::array<Block, 16>, 3> blocks;
};

}  // namespace taviren
