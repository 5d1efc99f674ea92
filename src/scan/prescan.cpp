// run_prescan: the scan of the first pass of a colour picture whose palette
// is not known. Every MCU is decoded for its DC values only; the mean colour
// of each luminance-sized block is counted in the ColorHistogram, from which
// the optimiser then chooses the 16 palette colours for the displaying pass.
//
// Worked example: 640 x 400 pixels sampled 2x2, 1x1, 1x1 are 40 x 25 MCUs of
// 16 x 16 pixels; each MCU adds 4 samples, one per luminance block, all four
// with the MCU's one Cb and one Cr block. A width that is not a multiple of
// 16 still counts the last MCU column whole, blocks past the edge included.
#include "scan/prescan.h"

#include <algorithm>

#include "common/console.h"
#include "common/end_run.h"
#include "common/messages.h"
#include "jpeg/decode/block_decoder.h"
#include "scan/interleaved_scan.h"
#include "scan/parallel_prescan.h"
#include "scan/piece_prescan.h"
#include "scan/sample_conversion.h"
#include "scan/scan_plan.h"
#include "scan/scan_run.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {
namespace {

// Block column or row of a component for luminance-sized block i of the MCU:
// i * factor / max_factor. The frame checks keep every factor at 1..4 and
// the maxima at least as large, so this is 0..3; the clamp only keeps a
// state that broke those rules inside the MCU's 16 blocks.
int block_index(int i, int16_t factor, int16_t max_factor) {
  if (max_factor <= 0) return 0;
  return std::clamp(i * factor / max_factor, 0, 3);
}

}  // namespace

Status run_prescan(ScanRun& run, ColorHistogram& histogram) {
  const DecoderState& d = run.entropy.decoder;
  if (d.component_count != 3) return failure(kExitPicture, DisplayStep::text_on, msg::unknown_color_space);
  console::put(run.console, msg::prescan_start);

  {
    // Allocated like the displaying driver's strip, though nothing is written
    // into it: a picture too large for memory ends here, before any MCU is
    // decoded, as it would in the displaying pass.
    const PlanesReleased release{run};
    for (int p = 0; p < 3; ++p)
      if (!allocate_plane(run, p)) return failure(kExitPicture, DisplayStep::text_on, msg::out_of_memory);
    const int32_t mcu_height = 8 * int32_t{d.max_v_sampling};
    // The reader's state where the displaying pass's shown MCUs of each row
    // begin and end, so that it can skip the others.
    const ScanPlan plan = fit_output(run, interleaved_plan(run));
    begin_map(run, plan);
    const McuSamples samples = mcu_samples(d);
    const size_t rows = d.image_height > 0 ? static_cast<size_t>((d.image_height + mcu_height - 1) / mcu_height) : 0;
    bool parallel = false;
    TAVIREN_TRY(run_parallel_prescan(run, samples, histogram, rows, parallel));
    if (!parallel) TAVIREN_TRY(run_piece_prescan(run, samples, histogram, rows, parallel));
    if (!parallel) TAVIREN_TRY(prescan_rows(run, samples, histogram, 0, rows, true, true));
    finish_map(run);
  }
  return {};
}

Status prescan_rows(ScanRun& run, const McuSamples& samples, ColorHistogram& histogram, size_t first, size_t end,
                  bool polls, bool note_first) {
  const DecoderState& d = run.entropy.decoder;
  const McuSpan span = run.scan_map.span;
  const int32_t mcu_width = 8 * int32_t{d.max_h_sampling};
  // 32-bit positions: the last MCU may start near 32767 and end past it.
  for (size_t row = first; row < end; ++row) {
    if (polls) TAVIREN_TRY(poll_break(run));
    for (int32_t x = 0;; x += mcu_width) {
      if (x == span.first && (note_first || row > first || x > 0)) note_enter(run);
      if (x == span.end) note_leave(run);
      if (x >= d.image_width) break;
      decode::decode_mcu_dc(run.entropy);
      TAVIREN_TRY(take_noted(run.entropy.end));
      count_mcu_colors(run.entropy.mcu, samples, histogram);
    }
  }
  return {};
}

// One sample per luminance-sized block, block row i outer, column j inner.
// Scan positions 0, 1, 2 are Y, Cb and Cr with the sampling of frame
// components 0, 1 and 2.
McuSamples mcu_samples(const DecoderState& d) {
  McuSamples m{};
  for (int i = 0; i < d.max_v_sampling && i < 4; ++i) {
    for (int j = 0; j < d.max_h_sampling && j < 4; ++j) {
      auto& blocks = m.blocks[static_cast<size_t>(m.count++)];
      for (size_t c = 0; c < 3; ++c) {
        const ComponentInfo& info = d.components[c];
        const int h = block_index(j, info.h_sampling, d.max_h_sampling);
        const int v = block_index(i, info.v_sampling, d.max_v_sampling);
        blocks[c] = static_cast<uint8_t>(h * 4 + v);
      }
    }
  }
  return m;
}

// The conversion is the displaying pass's one for single pixels, fed with
// the blocks' mean values 16 * (mean - 128). It wraps its sums at 16 bits,
// but they never get there: L is within -8190..8193 and the products' upper
// halves within -14516..14515, so it clamps exactly as the unwrapped sums
// would. The cells are 32 bits wide: even the blocks of a frame of
// 32767 x 32767 are fewer than 2^25, so a count never wraps.
void count_mcu_colors(const McuBlocks& mcu, const McuSamples& samples, ColorHistogram& histogram) {
  for (int k = 0; k < samples.count; ++k) {
    const auto& b = samples.blocks[static_cast<size_t>(k)];
    const RgbBytes rgb = convert_pixel(mcu.blocks[0][b[0]][0], mcu.blocks[1][b[1]][0], mcu.blocks[2][b[2]][0]);
    const size_t code = static_cast<size_t>((rgb.red >> 4) * 256 + (rgb.green >> 4) * 16 + (rgb.blue >> 4));
    ++histogram[code];
  }
}

}  // namespace taviren::scan
