// The prescan's scan: every MCU decoded for its DC values, one colour per
// luminance-sized block counted in a histogram. The optimiser then makes the
// palette from the histogram.
#pragma once

#include "common/end_run.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/color_histogram.h"
#include "jpeg/decode/mcu_blocks.h"

namespace taviren {
struct DecoderState;
}

namespace taviren::scan {

struct ScanRun;

// Runs the prescan of the scan whose header was just read, counting into
// histogram; also maps the scan for the displaying pass (scan_map.h).
Status run_prescan(ScanRun& run, ColorHistogram& histogram);

// For each luminance-sized block of an MCU, the block of each of the three
// components whose DC value gives its colour (h * 4 + v in McuBlocks).
struct McuSamples {
  int count;
  std::array<std::array<uint8_t, 3>, 16> blocks;
};
McuSamples mcu_samples(const DecoderState& decoder);
// Counts the colours of the decoded MCU into histogram.
void count_mcu_colors(const McuBlocks& mcu, const McuSamples& samples, ColorHistogram& histogram);

// The prescan of MCU rows [first, end): each MCU counted into histogram, the
// map's landmarks noted as they pass. On the run's thread the console is
// polled at each row (`polls`); another thread's reader started at a
// restart marker leaves the landmark at its first MCU to the reader of the
// rows before (`note_first`).
Status prescan_rows(ScanRun& run, const McuSamples& samples, ColorHistogram& histogram, size_t first, size_t end,
                    bool polls, bool note_first);

}  // namespace taviren::scan
