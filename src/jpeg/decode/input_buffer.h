// InputBuffer: the open JPEG file and its 8196-byte read buffer.
#pragma once

#include <array>
#include <cstdint>

namespace taviren {

inline constexpr int kInputBlockSize = 8196;
inline constexpr int kScratchSize = 4096;

// Segment payloads and the forming of names, with room for a final zero.
using Scratch = std::array<char, kScratchSize + 1>;

struct InputBuffer {
  int handle;          // open file descriptor, or -1 (also while reading memory)
  // A pipe or FIFO, whose reads may wait for its writer: set by whoever
  // opens the file (false for a regular file, whose reads never wait).
  bool may_wait;
  // The file's bytes in memory, read instead of the descriptor when set.
  const uint8_t* memory;
  int64_t memory_size;
  int64_t memory_at;  // position of the next block
  // A reader of a thread of its own takes its blocks from this position with
  // pread, leaving the descriptor's shared position alone; -1: the
  // descriptor's own reads.
  int64_t read_at = -1;
  int16_t bytes_left;  // bytes of data not yet taken; -1 for a moment when dry
  int16_t next;        // position of the next byte in data
  std::array<uint8_t, kInputBlockSize> data;
};

}  // namespace taviren
