// The three common colour converters with AVX2, sixteen pixels per register.
// Only built for x86-64; only the AVX2 kernel table holds them. Same bytes
// as the scalar converters.
#pragma once

#include <cstdint>

namespace taviren::scan {
struct ScanRun;
}

namespace taviren::scan {

void convert_mcu_h1v1_avx2(ScanRun& run, int32_t x0);
void convert_mcu_h2v1_avx2(ScanRun& run, int32_t x0);
void convert_mcu_h2v2_avx2(ScanRun& run, int32_t x0);

}  // namespace taviren::scan
