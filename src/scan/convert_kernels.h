// The row conversion's kernels: YCbCr to RGB of one MCU into the strip,
// plain or vector, chosen once for a run (driver/kernel_tables.h).
#pragma once

#include <cstdint>

namespace taviren::scan {

struct ScanRun;

struct ConvertKernels {
  // One MCU into the strip from column x0, for the three samplings that
  // have a converter of their own.
  using McuConverter = void (*)(ScanRun& run, int32_t x0);
  McuConverter convert_mcu_h1v1;
  McuConverter convert_mcu_h2v1;
  McuConverter convert_mcu_h2v2;
  // The converter made for luminance sampled h x v (1..4 each) over
  // chrominance 1 x 1, null outside those samplings. A scan takes it for
  // the samplings that have no field of their own above.
  McuConverter (*converter_for_luma)(int h, int v);

  // Whether a displaying pass leaves out the transform and conversion of
  // the columns nobody sees (the plain table does every column).
  bool skips_hidden_columns;
};

}  // namespace taviren::scan
