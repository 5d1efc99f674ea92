// Writing a file so that it is never seen half written: the bytes go to a
// temporary file made with mkstemp in the target's own folder (O_EXCL, so a
// link planted under its name is never followed), which gets the mode it
// should have, is flushed to the disk and renamed over the target in one
// step. A target that is a symbolic link is followed to the file it names,
// which is replaced; the link stays.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taviren::prepare {

// Writes `bytes` as the whole of `target` with `mode` (permission bits);
// false, with `reason` set and the old file untouched, when anything failed.
bool write_safely(const std::string& target, const std::vector<uint8_t>& bytes, mode_t mode, std::string& reason);

// Removes every temporary file still being written, for the way out after a
// signal; safe to call while writers run (each then fails its rename).
void remove_temporaries();

}  // namespace taviren::prepare
