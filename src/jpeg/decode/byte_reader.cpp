// Reads of the JPEG file through the 8196-byte input buffer.
#include "jpeg/decode/byte_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/end_run.h"
#include "common/messages.h"

namespace taviren::decode {
namespace {

// A pipe or a FIFO can keep a read waiting for as long as its writer likes:
// the wait goes in slices of 100 ms, each a point where Ctrl-C is noticed.
// False when Ctrl-C was.
bool wait_for_data(int handle, Console& console) {
  pollfd p = {handle, POLLIN, 0};
  for (;;) {
    const int ready = poll(&p, 1, 100);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
    if (console::take_break(console)) return false;
  }
}

// A read that failed: the reader gives zeros from here on, and the stage
// that reads finds the failure noted.
uint8_t read_failed(InputBuffer& in, RunEnd& end, Failure f) {
  f.position = input_position(in);
  note_failure(end, std::move(f));
  in.bytes_left = 0;
  return 0;
}

}  // namespace

uint8_t refill_input(InputBuffer& in, RunEnd& end) {
  if (failed(end)) {
    in.bytes_left = 0;
    return 0;
  }
  ssize_t count = 0;
  for (;;) {
    // Every read of the file is a point where MS-DOS notices Ctrl-C.
    if (console::take_break(*end.console)) return read_failed(in, end, broken_off());
    if (in.memory != nullptr) {
      const int64_t rest = in.memory_size - in.memory_at;
      count = static_cast<ssize_t>(rest < kInputBlockSize ? rest : kInputBlockSize);
      std::memcpy(in.data.data(), in.memory + in.memory_at, static_cast<size_t>(count));
      in.memory_at += count;
      break;
    }
    if (in.may_wait && !wait_for_data(in.handle, *end.console)) return read_failed(in, end, broken_off());
    if (in.read_at >= 0) {
      count = pread(in.handle, in.data.data(), kInputBlockSize, static_cast<off_t>(in.read_at));
      if (count > 0) in.read_at += count;
    } else {
      count = read(in.handle, in.data.data(), kInputBlockSize);
    }
    if (count >= 0 || errno != EINTR) break;
  }
  if (count == 0) return read_failed(in, end, failure(kExitData, DisplayStep::restore_display, msg::jpeg_ended_early));
  if (count < 0) return read_failed(in, end, failure(kExitData, DisplayStep::restore_display, msg::jpeg_read_error));
  in.bytes_left = static_cast<int16_t>(count - 1);
  in.next = 1;
  return in.data[0];
}

void skip_bytes(InputBuffer& in, RunEnd& end, int32_t n) {
  for (int32_t i = 0; i < n && !failed(end); ++i) next_byte(in, end);
}

int64_t input_position(const InputBuffer& in) {
  const off_t at = in.memory != nullptr ? static_cast<off_t>(in.memory_at)
                   : in.read_at >= 0    ? static_cast<off_t>(in.read_at)
                                        : lseek(in.handle, 0, SEEK_CUR);
  if (at < 0) return -1;
  return static_cast<int64_t>(at) - (in.bytes_left > 0 ? in.bytes_left : 0);
}

void advance_input(InputBuffer& in, RunEnd& end, int64_t target) {
  while (!failed(end)) {
    const int64_t here = input_position(in);
    const int64_t ahead = target - here;
    if (here < 0 || ahead <= 0) return;
    if (ahead <= in.bytes_left) {
      in.next = static_cast<int16_t>(in.next + ahead);
      in.bytes_left = static_cast<int16_t>(in.bytes_left - ahead);
      return;
    }
    // The rest of this block, then the next one read as decoding reads it.
    in.next = static_cast<int16_t>(in.next + in.bytes_left);
    in.bytes_left = 0;
    next_byte(in, end);
  }
}

uint16_t read_u16(InputBuffer& in, RunEnd& end) {
  const uint8_t high = next_byte(in, end);
  const uint8_t low = next_byte(in, end);
  return static_cast<uint16_t>((high << 8) | low);
}

}  // namespace taviren::decode
