// The strip planes: one MCU row of the picture, allocated by each scan driver
// (and the prescan) at its start and released at its end.
//
// Worked example: a 100 x 50 picture sampled 2x2, 1x1, 1x1 has MCUs of 16 x 16
// pixels, so stride = ceil(100 / 16) * 16 = 112 and rows = 16; each plane is
// 1792 bytes and row i starts at byte 112 * i. The last MCU of a row writes
// columns 96..111 although the picture ends at column 99.
#include "scan/strip_buffer.h"

#include <new>

#include "scan/scan_run.h"

namespace taviren::scan {

bool allocate_plane(ScanRun& run, int plane) {
  const DecoderState& d = run.entropy.decoder;
  // Both factors are 1..4 once a frame with components was parsed; the
  // drivers never get here without one.
  const int32_t w = 8 * static_cast<int32_t>(d.max_h_sampling);
  const int32_t rows = 8 * static_cast<int32_t>(d.max_v_sampling);
  if (w <= 0 || rows <= 0 || rows > 32) return false;
  const int32_t stride = (static_cast<int32_t>(d.image_width) + w - 1) / w * w;
  StripBuffer& s = run.strip;
  s.stride = stride;
  s.rows = static_cast<int16_t>(rows);
  const auto p = static_cast<size_t>(plane);
  // Zeroed, so that the columns and planes a mode does not fill hold the same
  // bytes on every run.
  s.planes[p].reset(new (std::nothrow) uint8_t[static_cast<size_t>(rows * stride)]());
  s.row_pointers[p].fill(nullptr);
  if (!s.planes[p]) return false;
  for (int32_t i = 0; i < rows; ++i) s.row_pointers[p][static_cast<size_t>(i)] = s.planes[p].get() + i * stride;
  return true;
}

void release_planes(ScanRun& run) {
  StripBuffer& s = run.strip;
  for (size_t p = 0; p < s.planes.size(); ++p) {
    s.planes[p].reset();
    s.row_pointers[p].fill(nullptr);
  }
}

}  // namespace taviren::scan
