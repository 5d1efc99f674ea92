// Noting and taking the prescan's map of the entropy-coded data.
#include "scan/scan_map.h"

#include <sys/stat.h>

#include "display/picture_setup.h"
#include "jpeg/decode/byte_reader.h"
#include "scan/scan_plan.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// Records the reader's state at points of one pass over the scan, so that a later pass can jump
// between them. begin_map decides whether to record and keeps the starting state, note_enter and
// note_leave append landmarks, and finish_map closes the list. take_map then activates the map
// only if file, geometry, span and starting state all agree. After that go_to moves the reader to
// a landmark, and still_on_map switches the map off at the first difference. The flags in
// run.scan_map carry this state from step to step.
bool identify_file(ScanRun& run, FileIdentity& id) {
  if (run.entropy.input.memory != nullptr) {
    // The same bytes for both passes, so their address names them.
    id = {0, reinterpret_cast<uintptr_t>(run.entropy.input.memory), run.entropy.input.memory_size, 0, 0};
    return true;
  }
  struct stat st {};
  if (fstat(run.entropy.input.handle, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Size and modification time are compared too, so a file rewritten in place between the passes
  // normally stops matching.
  id = {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
        static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec)};
  return true;
}

namespace {

bool geometry_matches(ScanRun& run, const ScanMap& map, const ScanPlan& plan) {
  const DecoderState& d = run.entropy.decoder;
  return map.mcu_width == plan.mcu_width && map.mcu_height == plan.mcu_height && map.image_width == d.image_width &&
         map.image_height == d.image_height;
}

void note(ScanRun& run, std::vector<ReaderLandmark>& marks) {
  ScanMap& map = run.scan_map;
  if (!map.recording) return;
  const ReaderLandmark m = reader_landmark(run);
  // One unknown position ends the recording, because a skipped entry would shift every later
  // landmark to the wrong row.
  if (m.offset < 0) map.recording = false;
  else marks.push_back(m);
}

}  // namespace

// The position alone is not enough to resume: bits already loaded wait in bit_buffer, and DC
// values are coded as differences from the predictors.
ReaderLandmark reader_landmark(ScanRun& run) {
  const DecoderState& d = run.entropy.decoder;
  ReaderLandmark m{decode::input_position(run.entropy.input), d.bit_buffer, d.bits_left, d.restart_countdown, {}};
  for (size_t j = 0; j < m.dc_predictors.size(); ++j) m.dc_predictors[j] = d.components[j].dc_predictor;
  return m;
}

void set_reader_bits(DecoderState& d, const ReaderLandmark& mark) {
  d.bit_buffer = mark.bit_buffer;
  d.bits_left = mark.bits_left;
  d.restart_countdown = mark.restart_countdown;
  for (size_t j = 0; j < mark.dc_predictors.size(); ++j) d.components[j].dc_predictor = mark.dc_predictors[j];
}

// Widens the columns to whole MCUs and caps them at the row's end. For MCUs 16 wide and an image
// of 100, columns 20 to 70 become 16 to 80, with row_end 112.
McuSpan shown_mcus(ScanRun& run, const ScanPlan& plan, int16_t left_offset) {
  const Columns cols = columns_read(run, plan, left_offset);
  const int32_t w = plan.mcu_width;
  const int32_t row_end = (run.entropy.decoder.image_width + w - 1) / w * w;
  const int32_t first = cols.first > 0 ? cols.first / w * w : 0;
  const int32_t end = (cols.end + w - 1) / w * w;
  return {first < row_end ? first : row_end, end < row_end ? end : row_end, row_end};
}

void begin_map(ScanRun& run, const ScanPlan& plan) {
  ScanMap& map = run.scan_map;
  // A second prescanned scan in one pass would leave two maps for one
  // displaying pass to tell apart: it gets none.
  if (map.recorded) map.spoiled = true;
  // Reset before the early returns below, so that a scan which gets no map cannot leave an older
  // one to be taken.
  map.recording = false;
  map.recorded = false;
  map.enter.clear();
  map.leave.clear();
  if (map.spoiled) return;
  const DecoderState& d = run.entropy.decoder;
  // Restart markers reported one by one must all be read again.
  if (d.restart_interval != 0 && run.settings.detail_level >= 5) return;
  if (plan.mcu_width <= 0 || plan.mcu_height <= 0) return;
  const int16_t placed = display::placed_left_offset(
      display::displayed_width(run.settings.output_mode, d.image_width), run.settings.left_offset);
  map.span = shown_mcus(run, plan, placed);
  // Rounded up so a partial last row counts: height 50 with MCUs 16 high gives 4 rows.
  const size_t rows = d.image_height > 0 ? static_cast<size_t>((d.image_height + plan.mcu_height - 1) / plan.mcu_height) : 0;
  // Where every MCU is shown the pass reads on from row to row, unless it
  // decodes rows on several threads, each from its row's landmark.
  if (map.span.first == 0 && map.span.end == map.span.row_end && (run.threads <= 1 || rows < kPipelinedRows)) return;
  if (!identify_file(run, map.file)) return;
  map.mcu_width = plan.mcu_width;
  map.mcu_height = plan.mcu_height;
  map.image_width = d.image_width;
  map.image_height = d.image_height;
  // Has to be taken before the first MCU is decoded, as take_map expects the later pass to stand
  // at exactly this state.
  map.start = reader_landmark(run);
  map.recording = map.start.offset >= 0;
  map.enter.reserve(rows + 1);
  map.leave.reserve(rows);
}

void note_enter(ScanRun& run) { note(run, run.scan_map.enter); }
void note_leave(ScanRun& run) { note(run, run.scan_map.leave); }

void finish_map(ScanRun& run) {
  ScanMap& map = run.scan_map;
  // The landmark behind the last row, which makes enter one longer than leave. It must be noted
  // while recording is still set, or note would ignore it.
  note_enter(run);
  map.recorded = map.recording;
  map.recording = false;
}

void take_map(ScanRun& run, const ScanPlan& plan, const McuSpan& span) {
  ScanMap& map = run.scan_map;
  map.active = false;
  if (!map.recorded) return;
  map.recorded = false;  // one displaying scan takes it
  const size_t rows = map.leave.size();
  if (!geometry_matches(run, map, plan) || !(map.span == span) || map.enter.size() != rows + 1) return;
  FileIdentity now{};
  if (!identify_file(run, now) || !(now == map.file)) return;
  // Compares bits, countdown and predictors as well as the offset, since landmarks only fit a
  // reader that started alike.
  if (!(reader_landmark(run) == map.start)) return;
  const DecoderState& d = run.entropy.decoder;
  if (rows != static_cast<size_t>((d.image_height + plan.mcu_height - 1) / plan.mcu_height)) return;
  map.active = true;
}

Status go_to(ScanRun& run, const ReaderLandmark& mark) {
  decode::advance_input(run.entropy.input, run.entropy.end, mark.offset);
  // A failure returns here, before the decoder takes over bits that belong to the new position.
  TAVIREN_TRY(take_noted(run.entropy.end));
  set_reader_bits(run.entropy.decoder, mark);
  return {};
}

bool still_on_map(ScanRun& run, const ReaderLandmark& mark) {
  ScanMap& map = run.scan_map;
  // Once off, the map stays off until take_map activates one again, even if a later landmark would
  // match.
  if (map.active && !(reader_landmark(run) == mark)) map.active = false;
  return map.active;
}

}  // namespace taviren::scan
