// The byte-level readers of the JPEG file. next_byte is the only way to the
// file's bytes; a read is also where a pending Ctrl-C ends the run. A file
// that ends early or cannot be read, and Ctrl-C, are noted in `end` (see
// common/end_run.h); the readers then give zeros.
#pragma once

#include <cstdint>

#include "common/end_run.h"
#include "jpeg/decode/input_buffer.h"

namespace taviren::decode {

// Reads the next block and returns its first byte (only next_byte calls it).
uint8_t refill_input(InputBuffer& in, RunEnd& end);

// A decrement, a test and a fetch; the refill stays out of line.
inline uint8_t next_byte(InputBuffer& in, RunEnd& end) {
  in.bytes_left = static_cast<int16_t>(in.bytes_left - 1);
  if (in.bytes_left < 0) return refill_input(in, end);
  return in.data[static_cast<uint16_t>(in.next++)];
}

// Takes and drops the next n bytes; nothing when n <= 0 (or once a read
// failed).
void skip_bytes(InputBuffer& in, RunEnd& end, int32_t n);
// The file position of the next byte next_byte gives, or -1 where the file
// has none (a pipe).
int64_t input_position(const InputBuffer& in);
// Takes bytes up to the file position target, reading blocks on the way
// exactly as next_byte would; nothing when target is not ahead.
void advance_input(InputBuffer& in, RunEnd& end, int64_t target);
// The next two bytes, the first one the high byte.
uint16_t read_u16(InputBuffer& in, RunEnd& end);
// The two bytes at p, the first one the high byte.
inline uint16_t get_be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace taviren::decode
