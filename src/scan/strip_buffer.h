// StripBuffer: up to three byte planes holding one MCU row of the picture,
// reached through per-plane row pointers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "display/strip_rows.h"

namespace taviren::scan {
struct ScanRun;
}

namespace taviren {

struct StripBuffer {
  int32_t stride;  // image_width raised to a multiple of 8 * max_h_sampling
  int16_t rows;    // 8 * max_v_sampling
  std::array<std::unique_ptr<uint8_t[]>, 3> planes;
  display::StripRows row_pointers;
};

namespace scan {

// Allocates plane p (0..2) with its row pointers for the current frame.
// Returns false when the memory cannot be had.
bool allocate_plane(ScanRun& run, int plane);
void release_planes(ScanRun& run);

}  // namespace scan
}  // namespace taviren
