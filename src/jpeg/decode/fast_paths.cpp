// The fast-path switch. A plain flag: one thread, and the tests flip it only
// between whole decodes.
#include "jpeg/decode/fast_paths.h"

namespace taviren::decode {
namespace {

bool fast_paths = true;

}  // namespace

bool fast_paths_enabled() { return fast_paths; }
void set_fast_paths(bool enabled) { fast_paths = enabled; }

bool vector_unit_available() {
#if defined(__SSE2__)
  return true;  // part of every x86-64 processor
#else
  return false;
#endif
}

}  // namespace taviren::decode
