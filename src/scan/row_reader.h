// A reader of the scan for a thread of its own: copies of the decoder's
// state, the input buffer and the MCU's blocks, started at a landmark of the
// scan. It reads the run's file at its own position (pread, or the bytes in
// memory) and shares nothing that changes with the run's own reader.
#pragma once

#include <memory>
#include <optional>

#include "jpeg/decode/entropy_decoder.h"
#include "jpeg/decode/decoder_state.h"
#include "jpeg/decode/input_buffer.h"
#include "jpeg/decode/mcu_blocks.h"
#include "scan/scan_map.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// A worker's entropy decoder, with the run's kernels and options and the
// worker's console.
using RowReader = decode::EntropyDecoder;
std::unique_ptr<RowReader> make_reader(const ScanRun& run, Console& console);

// Whether the run's input can be read from any position: a regular file or
// the bytes in memory, not a pipe.
bool reads_anywhere(ScanRun& run);

// Whether every MCU row of the scan begins a restart interval and the input
// can be read from a marker on: a reader can then start each row there.
// Not where restart markers are reported one by one.
bool rows_begin_intervals(ScanRun& run, int32_t mcus_per_row);

// The reader with the run's tables and frame (once per thread: they stay
// the same through a scan), then standing where mark says.
void start_reader(RowReader& reader, const ScanRun& run);
void place_reader(RowReader& reader, const ScanRun& run, const ReaderLandmark& mark);

// The state a restart leaves when its marker ends at `offset`: no bits,
// the countdown full, the scan's predictors zero (the others as they were
// at the scan's start). `before_blocks` is that state as seen before the
// restart check of the first MCU, which then changes nothing.
ReaderLandmark after_marker(const ScanRun& run, int64_t offset, const ReaderLandmark& scan_start, bool before_blocks);

// The reader's state after the restart that begins the next MCU, as the
// decoder of that MCU would leave it before its blocks; none when no
// restart falls there or its marker is not one (the run's own reader then
// meets whatever the file holds there).
std::optional<ReaderLandmark> after_next_restart(decode::EntropyDecoder& reading, ScanRun& view);

}  // namespace taviren::scan
