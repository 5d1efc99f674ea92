// The fast-path switches. Plain flags: one thread, and the tests flip them
// only between whole decodes.
#include "jpeg/decode/fast_paths.h"

namespace taviren::decode {
namespace {

bool fast_paths = true;

bool processor_has_avx2() {
#if defined(__x86_64__)
  // Asked while the program's globals are set up, before main, when the
  // processor data the check reads may not be filled in yet.
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

const bool has_avx2 = processor_has_avx2();

}  // namespace

namespace detail {
bool avx2_on = has_avx2;
}

bool fast_paths_enabled() { return fast_paths; }
void set_fast_paths(bool enabled) { fast_paths = enabled; }

bool vector_unit_available() {
#if defined(__SSE2__)
  return true;  // part of every x86-64 processor
#else
  return false;
#endif
}

void set_avx2(bool allowed) { detail::avx2_on = allowed && has_avx2; }

}  // namespace taviren::decode
