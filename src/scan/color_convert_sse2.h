// The three common colour converters with SSE2, eight pixels per register.
// Only built where SSE2 exists; the SSE2 kernel table holds them. Same
// bytes as the scalar converters.
#pragma once

#include <cstdint>

namespace taviren::scan {
struct ScanRun;
}

namespace taviren::scan {

void convert_mcu_h1v1_sse2(ScanRun& run, int32_t x0);
void convert_mcu_h2v1_sse2(ScanRun& run, int32_t x0);
void convert_mcu_h2v2_sse2(ScanRun& run, int32_t x0);

}  // namespace taviren::scan
