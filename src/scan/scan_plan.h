// What a scan driver runs for each MCU and each MCU row: the block decoder,
// the converter, the MCU size and the output routine chosen for the output
// mode and the sampling, and the loop over the MCU rows that runs them.
#pragma once

#include <cstdint>

#include "driver/program_state.h"

namespace taviren::scan {

struct ScanPlan {
  void (*decoder)();
  void (*converter)(int32_t x0);
  int16_t mcu_width;   // pixels
  int16_t mcu_height;  // pixels
  void (*output)(int32_t y0);
  StripContent content;  // what the strip holds, for the strip observer
  // For the fast paths: an MCU with no column on the screen is read by this
  // instead (the same bits and predictor moves, no transform, no conversion).
  // Null where every MCU is converted.
  void (*hidden_decoder)() = nullptr;
};

// The choice of run_interleaved_scan for the current frame and output mode.
ScanPlan interleaved_plan();
// The choice of run_single_scan.
ScanPlan single_plan();

// For each MCU row: poll_break, every MCU decoded and converted, the strip
// observer told, the output routine called with the row's first picture line.
// With the fast paths on and no strip observer, MCUs whose columns the output
// routine does not read are only read through plan.hidden_decoder.
void run_scan_plan(const ScanPlan& plan);

// Releases the strip planes when the driver's scope ends, however it ends.
struct PlanesReleased {
  PlanesReleased() = default;
  PlanesReleased(const PlanesReleased&) = delete;
  PlanesReleased& operator=(const PlanesReleased&) = delete;
  ~PlanesReleased();
};

}  // namespace taviren::scan
