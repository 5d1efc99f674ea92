// The colour converters with SSE2, eight pixels per register. Only built
// where SSE2 exists; the SSE2 kernel table holds them. Same bytes as the
// scalar converters.
#pragma once

#include <cstdint>

#include "scan/sample_conversion.h"

namespace taviren::scan {

void convert_mcu_h1v1_sse2(ScanRun& run, int32_t x0);
void convert_mcu_h2v1_sse2(ScanRun& run, int32_t x0);
void convert_mcu_h2v2_sse2(ScanRun& run, int32_t x0);
// As converter_for_luma: a converter for luminance sampled h x v (1..4
// each) over chrominance 1 x 1, null outside those samplings.
McuConverter converter_for_luma_sse2(int h, int v);

}  // namespace taviren::scan
