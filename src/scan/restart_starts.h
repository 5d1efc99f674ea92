// Where the restart intervals of the scan begin, found in the file's bytes
// without decoding: after every restart marker the entropy-coded data
// starts afresh, so a reader on another thread can start there. What is
// found is a guess until the reader of the interval before arrives at the
// same place: a damaged file may hold marker-like bytes the decoder never
// reads as one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "jpeg/decode/input_buffer.h"

namespace taviren::scan {

// File positions just after restart markers number every, 2 every, ...
// counted from `from`, at most `count` of them; fewer where the data ends
// (a marker other than a restart, or the end of the file) before.
std::vector<int64_t> restart_starts(const InputBuffer& input, int64_t from, size_t every, size_t count);

}  // namespace taviren::scan
