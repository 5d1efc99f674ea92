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
void wait_for_data(int handle, const RunEnd& end) {
  pollfd p = {handle, POLLIN, 0};
  for (;;) {
    const int ready = poll(&p, 1, 100);
    if (ready > 0 || (ready < 0 && errno != EINTR)) return;
    honour_break(end);
  }
}

}  // namespace

uint8_t refill_input(InputBuffer& in, const RunEnd& end) {
  ssize_t count = 0;
  for (;;) {
    // Every read of the file is a point where MS-DOS notices Ctrl-C.
    honour_break(end);
    if (in.memory != nullptr) {
      const int64_t rest = in.memory_size - in.memory_at;
      count = static_cast<ssize_t>(rest < kInputBlockSize ? rest : kInputBlockSize);
      std::memcpy(in.data.data(), in.memory + in.memory_at, static_cast<size_t>(count));
      in.memory_at += count;
      break;
    }
    if (in.may_wait) wait_for_data(in.handle, end);
    if (in.read_at >= 0) {
      count = pread(in.handle, in.data.data(), kInputBlockSize, static_cast<off_t>(in.read_at));
      if (count > 0) in.read_at += count;
    } else {
      count = read(in.handle, in.data.data(), kInputBlockSize);
    }
    if (count >= 0 || errno != EINTR) break;
  }
  if (count == 0) fail(end, DisplayStep::restore_display, kExitData, msg::jpeg_ended_early);
  if (count < 0) fail(end, DisplayStep::restore_display, kExitData, msg::jpeg_read_error);
  in.bytes_left = static_cast<int16_t>(count - 1);
  in.next = 1;
  return in.data[0];
}

void skip_bytes(InputBuffer& in, const RunEnd& end, int32_t n) {
  for (int32_t i = 0; i < n; ++i) next_byte(in, end);
}

int64_t input_position(const InputBuffer& in) {
  const off_t at = in.memory != nullptr ? static_cast<off_t>(in.memory_at)
                   : in.read_at >= 0    ? static_cast<off_t>(in.read_at)
                                        : lseek(in.handle, 0, SEEK_CUR);
  if (at < 0) return -1;
  return static_cast<int64_t>(at) - (in.bytes_left > 0 ? in.bytes_left : 0);
}

void advance_input(InputBuffer& in, const RunEnd& end, int64_t target) {
  for (;;) {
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

uint16_t read_u16(InputBuffer& in, const RunEnd& end) {
  const uint8_t high = next_byte(in, end);
  const uint8_t low = next_byte(in, end);
  return static_cast<uint16_t>((high << 8) | low);
}

}  // namespace taviren::decode
