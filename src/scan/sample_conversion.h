// Converters of one decoded MCU into the strip planes: chroma upsampling by
// repetition and YCbCr to RGB, or luminance bytes only. x0 is the picture
// column of the MCU's left edge.
#pragma once

#include <cstdint>

#include "scan/pixel_terms.h"

namespace taviren::scan {
struct ScanRun;
}

namespace taviren::scan {

void convert_mcu(ScanRun& run, int32_t x0);

using McuConverter = void (*)(ScanRun& run, int32_t x0);
// For luminance sampled h x v (1..4 each) and both chrominance components
// 1 x 1: a converter with the same bytes as convert_mcu, made for that
// sampling; null outside those samplings.
McuConverter converter_for_luma(int h, int v);
// The plain kernels of the three common samplings (sampling 1x1 for both
// chrominance components); a scan takes them from the run's kernel table.
void convert_mcu_h1v1(ScanRun& run, int32_t x0);
void convert_mcu_h2v1(ScanRun& run, int32_t x0);
void convert_mcu_h2v2(ScanRun& run, int32_t x0);
void convert_luma(ScanRun& run, int32_t x0);
void convert_luma_direct(ScanRun& run, int32_t x0);
void convert_dc_eighth(ScanRun& run, int32_t x0);

// The luminance byte of a block value.
uint8_t luminance_byte(int16_t v);

}  // namespace taviren::scan
