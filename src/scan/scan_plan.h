// What a scan driver runs for each MCU and each MCU row: the block decoder,
// the converter, the MCU size and the output routine chosen for the output
// mode and the sampling, and the loop over the MCU rows that runs them.
#pragma once

#include <cstdint>

#include "common/end_run.h"
#include "scan/scan_run.h"

namespace taviren::scan {

struct ScanPlan {
  void (*decoder)(decode::EntropyDecoder& run);
  void (*converter)(ScanRun& run, int32_t x0);
  int16_t mcu_width;   // pixels
  int16_t mcu_height;  // pixels
  void (*output)(display::PairDisplay& run, const display::StripInput& strip, int32_t y0);
  StripContent content;  // what the strip holds, for the strip observer
  // For the fast paths: an MCU with no column on the screen is read by this
  // instead (the same bits and predictor moves, no transform, no conversion).
  // Null where every MCU is converted.
  void (*hidden_decoder)(decode::EntropyDecoder& run) = nullptr;
};

// The plan for a picture fitted into the screen: its strips go to the
// scaler, which reads every column of them. Any other plan is kept.
ScanPlan fit_output(ScanRun& run, ScanPlan plan);

// A strip of the run's picture as the pair display takes it.
display::StripInput strip_input(const ScanRun& run, const StripBuffer& strip);

// Console-status poll once per MCU row: where a pending Ctrl-C is honoured.
Status poll_break(ScanRun& run);

// Strip columns [first, end) that the output routine reads with the picture
// placed at left_offset: from there on, the screen's width of columns (twice
// that in half size), fewer for a narrower picture. Everything when the plan
// has no hidden decoder, the fast paths are off, or the strip observer wants
// the whole picture.
struct Columns {
  int32_t first;
  int32_t end;
};
Columns columns_read(ScanRun& run, const ScanPlan& plan, int16_t left_offset);

// For each MCU row: poll_break, every MCU decoded and converted, the strip
// observer told, the output routine called with the row's first picture line.
// With the fast paths on and no strip observer, MCUs whose columns the output
// routine does not read are only read through plan.hidden_decoder, or, after
// a prescan that mapped the scan, not read at all.
Status run_scan_plan(ScanRun& run, const ScanPlan& plan);
// Its rows alone, with the MCUs of `span` shown: on the run's threads where
// that pays (`pipelined`), else one after another on this thread, `rows`
// the rows read.
Status read_plan_rows(ScanRun& run, const ScanPlan& plan, const McuSpan& span, bool& pipelined, size_t& rows);

// The parts of the MCU-row loop, for the pipelined pass too:
// decode_strip decodes and converts MCU row `row` into run.strip (going by
// the map where it is taken); draw_strip tells the strip observer and runs
// the output routine on a strip; leave_map puts the reader where the scan
// ends when the map was used. strip_count is the number of MCU rows.
// The fewest MCU rows that a displaying pass decodes on threads of their
// own when the run may use more than one (a 640x400 picture sampled 2x2 has
// 25), and that a prescan maps where every column is shown.
inline constexpr size_t kPipelinedRows = 64;

Status decode_strip(ScanRun& run, const ScanPlan& plan, const McuSpan& span, size_t row);
// The MCUs of a row from position x on to its end (those off the screen
// through the hidden decoder), and those of the shown span alone; both stop
// after an MCU whose reading failed (noted in run.entropy.end).
void decode_row_mcus(ScanRun& run, const ScanPlan& plan, const McuSpan& span, int32_t x);
void decode_shown_mcus(ScanRun& run, const ScanPlan& plan, const McuSpan& span);
void draw_strip(ScanRun& run, const ScanPlan& plan, const StripBuffer& strip, int32_t y);
Status leave_map(ScanRun& run, size_t rows);
size_t strip_count(const ScanRun& run, const ScanPlan& plan);

// Releases the strip planes when the driver's scope ends, however it ends.
struct PlanesReleased {
  explicit PlanesReleased(ScanRun& run) : run(run) {}
  PlanesReleased(const PlanesReleased&) = delete;
  PlanesReleased& operator=(const PlanesReleased&) = delete;
  ~PlanesReleased();

 private:
  ScanRun& run;
};

}  // namespace taviren::scan
