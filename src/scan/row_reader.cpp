// Readers of the scan for other threads.
#include "scan/row_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "common/end_run.h"
#include "common/fixed16.h"
#include "jpeg/decode/bit_reader.h"

namespace taviren::scan {

// Sets up entropy decoders that read the scan on their own from a landmark. start_reader has to
// run before place_reader, since it copies the run's decoder state and empties the input, and
// place_reader then sets bits and file position. Landmarks come from after_marker, which computes
// the state behind a known marker, or after_next_restart, which reads through the marker.
bool reads_anywhere(ScanRun& run) {
  if (run.entropy.input.memory != nullptr) return true;
  struct stat st {};
  return !run.entropy.input.may_wait && fstat(run.entropy.input.handle, &st) == 0 && S_ISREG(st.st_mode);
}

bool rows_begin_intervals(ScanRun& run, int32_t mcus_per_row) {
  const DecoderState& d = run.entropy.decoder;
  if (d.restart_interval <= 0 || run.settings.detail_level >= 5 || mcus_per_row <= 0) return false;
  // A row of 40 MCUs passes with an interval of 20, but not with 80: 40 % 80 is 40, so every
  // second row would start inside an interval.
  return mcus_per_row % d.restart_interval == 0 && reads_anywhere(run) && reader_landmark(run).offset >= 0;
}

std::unique_ptr<RowReader> make_reader(const ScanRun& run, Console& console) {
  return std::unique_ptr<RowReader>(new (std::nothrow) RowReader(run.entropy.kernels, run.entropy.settings, console));
}

void start_reader(RowReader& reader, const ScanRun& run) {
  reader.decoder = run.entropy.decoder;
  reader.mcu = run.entropy.mcu;
  reader.input = InputBuffer{};
  reader.input.handle = run.entropy.input.handle;
  reader.input.may_wait = false;
  reader.input.memory = run.entropy.input.memory;
  reader.input.memory_size = run.entropy.input.memory_size;
}

void place_reader(RowReader& reader, const ScanRun& run, const ReaderLandmark& mark) {
  set_reader_bits(reader.decoder, mark);
  InputBuffer& in = reader.input;
  if (run.entropy.input.memory != nullptr) in.memory_at = mark.offset;
  else in.read_at = mark.offset;
  // Drops what was buffered at the old position, so the next byte comes from mark.offset.
  in.bytes_left = 0;
  in.next = 0;
}

ReaderLandmark after_marker(const ScanRun& run, int64_t offset, const ReaderLandmark& scan_start, bool before_blocks) {
  const DecoderState& d = run.entropy.decoder;
  ReaderLandmark m = scan_start;
  m.offset = offset;
  m.bit_buffer = 0;
  m.bits_left = 0;
  // With an interval of 4 this gives 5; the check takes one off, finds 4 and sees no restart due.
  m.restart_countdown = before_blocks ? fixed16::add(d.restart_interval, 1) : d.restart_interval;
  const int count = std::clamp<int>(d.component_count, 0, static_cast<int>(m.dc_predictors.size()));
  for (int j = 0; j < count; ++j) m.dc_predictors[static_cast<size_t>(j)] = 0;
  return m;
}

std::optional<ReaderLandmark> after_next_restart(decode::EntropyDecoder& reading, ScanRun& view) {
  const DecoderState& d = view.entropy.decoder;
  // A countdown of 1 drops to 0 here, so the restart is due before the next MCU.
  if (d.restart_interval == 0 || fixed16::sub(d.restart_countdown, 1) > 0) return std::nullopt;
  decode::check_restart(reading);
  // A marker that is not one ends nothing here: the run's own reader meets
  // it again.
  if (take_noted(reading.end).ok()) return reader_landmark(view);
  return std::nullopt;
}

}  // namespace taviren::scan
