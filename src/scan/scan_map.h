// The prescan's map of the entropy-coded data.
//
// The displaying pass after a prescan reads the same scan of the same file
// again, but shows only the MCUs of some columns: a picture 4000 wide shows
// 40 of its 250 MCUs per row, and reading the other 210 only to stay in step
// is most of the pass. So the prescan notes the reader's whole state where
// each row's shown MCUs begin (enter) and where they end (leave); the
// displaying pass, once its own state equals the noted leave state, goes
// straight to the next enter state, reading the blocks of the file on the
// way as decoding would but decoding none of it.
//
// The pass then gives exactly what reading every MCU gives: decoding is a
// function of the reader's state and the bytes, the state is compared at
// every leave point, and the map is taken only for the file the prescan read
// (same device, inode, size and modification time). Restart markers do not
// stop it (their countdown is part of the state) unless each is reported.
#pragma once

#include "common/end_run.h"

#include <array>
#include <cstdint>
#include <vector>

#include "jpeg/decode/decoder_state.h"

namespace taviren::scan {
struct ScanRun;
}

namespace taviren::scan {

struct ScanPlan;

struct ReaderLandmark {
  int64_t offset;  // file position of the input buffer's next byte
  uint16_t bit_buffer;
  int16_t bits_left;
  int16_t restart_countdown;
  std::array<int16_t, 4> dc_predictors;
  bool operator==(const ReaderLandmark&) const = default;
};

struct FileIdentity {
  uint64_t device;
  uint64_t inode;
  int64_t size;
  int64_t modified_seconds;
  int64_t modified_nanoseconds;
  bool operator==(const FileIdentity&) const = default;
};

// MCU positions of a row, multiples of the MCU width: [first, end) are
// shown; row_end is where the row's MCUs end (the width rounded up).
struct McuSpan {
  int32_t first;
  int32_t end;
  int32_t row_end;
  bool operator==(const McuSpan&) const = default;
};

// Where a fitted run's prescan read a whole scan, decoding every MCU, and
// kept the screen it makes: the displaying pass, finding the reader at
// `start` in the same file, draws that screen and goes on from `end`.
struct KeptScan {
  bool kept;
  FileIdentity file;
  ReaderLandmark start;
  ReaderLandmark end;
};

struct ScanMap {
  bool recording;  // the prescan is noting landmarks
  bool recorded;   // one whole scan is mapped, not yet taken
  bool spoiled;    // a second scan in the prescan's pass: nothing is mapped
  bool active;     // the displaying pass may jump
  FileIdentity file;
  McuSpan span;
  int16_t mcu_width;
  int16_t mcu_height;
  int16_t image_width;
  int16_t image_height;
  ReaderLandmark start;                // at the first MCU of the scan
  // Per row at span.first; one more after them: the scan's end, or, in a
  // map of the rows before the end alone, where the next row begins.
  std::vector<ReaderLandmark> enter;
  std::vector<ReaderLandmark> leave;   // per row at span.end
  KeptScan whole;                      // a fitted prescan's scan, read whole
};

// The reader's state where it stands; offset -1 where the file has no
// position (a pipe).
ReaderLandmark reader_landmark(ScanRun& run);
// The file the run reads (the bytes' address for bytes in memory); false
// for a pipe or a device, which a second pass may find holding other bytes.
bool identify_file(ScanRun& run, FileIdentity& id);
// The landmark's bits, restart countdown and predictors, without the input.
void set_reader_bits(DecoderState& d, const ReaderLandmark& mark);

// The columns of the plan's output for a left offset, as MCU positions.
McuSpan shown_mcus(ScanRun& run, const ScanPlan& plan, int16_t left_offset);

// The prescan: starts a map for the displaying pass it prepares, notes the
// landmarks as the rows pass, and closes the map after the last MCU.
void begin_map(ScanRun& run, const ScanPlan& plan);
void note_enter(ScanRun& run);
void note_leave(ScanRun& run);
void finish_map(ScanRun& run);

// The displaying pass: takes the map if it was made for this file and this
// span (ScanMap::active tells), goes to a row's enter landmark, checks a
// leave landmark (a mismatch ends the map's use).
void take_map(ScanRun& run, const ScanPlan& plan, const McuSpan& span);
Status go_to(ScanRun& run, const ReaderLandmark& mark);
bool still_on_map(ScanRun& run, const ReaderLandmark& mark);

}  // namespace taviren::scan
