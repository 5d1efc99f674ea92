// The switch between the fast paths (vector inverse DCT and colour
// conversion, the wide bit reservoir) and the plain scalar code that they
// must match bit for bit. The fast paths run by default; the tests turn them
// off to decode the same pictures both ways and compare every output.
#pragma once

namespace taviren::decode {

// True unless set_fast_paths(false) was called.
bool fast_paths_enabled();
void set_fast_paths(bool enabled);

// Whether this processor runs the vector code (SSE2 on x86-64, always there).
bool vector_unit_available();

// Whether the fast paths may use AVX2 (two blocks per register): the
// processor has it and set_avx2(false) was not called. The tests switch it
// off to compare the AVX2 code with the SSE2 code on the same pictures.
// Asked for every MCU, so it is a plain flag read in line.
namespace detail {
extern bool avx2_on;
}
inline bool avx2_enabled() { return detail::avx2_on; }
void set_avx2(bool allowed);

}  // namespace taviren::decode
