// The displaying pass's map from a scan read in pieces.
#include "scan/piece_rows.h"

#include <algorithm>

#include "jpeg/decode/block_decoder.h"
#include "scan/piece_reading.h"
#include "scan/scan_plan.h"

namespace taviren::scan {

Status map_in_pieces(ScanRun& run, const ScanPlan& plan, const McuSpan& span, bool& mapped) {
  mapped = false;
  const size_t rows = strip_count(run, plan);
  // Each early return, here and after the read, comes before the map is cleared, so an unmapped
  // scan leaves it untouched. The width test also guards the divisions by it below.
  if (rows == 0 || plan.mcu_width <= 0 || !reads_in_pieces(run)) return {};
  const auto per_row = static_cast<uint64_t>(span.row_end / plan.mcu_width);
  PiecedScan scan;
  bool read = false;
  TAVIREN_TRY(read_in_pieces(run, scan, rows * per_row, read));
  if (!read) return {};
  // The monochrome decoders move the luminance's predictor alone.
  const bool luma = plan.decoder == decode::decode_mcu_luma;
  const int positions = luma ? 1 : scan.layout.positions;
  // Rounds down to whole rows: with 40 MCUs a row and 1010 known, 25 rows are mapped and the 10
  // MCUs beyond them go unused.
  const size_t known_rows = static_cast<size_t>(std::min<uint64_t>(rows, scan.known_mcus / per_row));
  ScanMap& map = run.scan_map;
  FileWindow window;
  map.enter.clear();
  map.leave.clear();
  const auto first = static_cast<uint64_t>(span.first / plan.mcu_width);
  const auto end = static_cast<uint64_t>(span.end / plan.mcu_width);
  for (uint64_t r = 0; r < known_rows; ++r) {
    map.enter.push_back(landmark_at(scan, r * per_row + first, positions, window));
    map.leave.push_back(landmark_at(scan, r * per_row + end, positions, window));
  }
  // One entry more than leave holds: MCU 0 when no whole row is known, the state past the last row
  // when all are.
  map.enter.push_back(landmark_at(scan, known_rows * per_row, positions, window));
  map.span = span;
  map.active = true;
  mapped = true;
  return {};
}

}  // namespace taviren::scan
