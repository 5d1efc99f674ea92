/*
 * Turns tables and bit strings into JPEG bytes, feeds them to an input buffer through a temporary
 * file, and shows what a call did by its printed text or its exit code. FedInput keeps a reference
 * to the buffer, which must outlive it. A noted failure is taken from the decoder after the call
 * and then ends the run as a returned one does.
 */
#include "support/entropy_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <stdexcept>

#include "common/console.h"
#include "common/end_run.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"

namespace taviren::test {

Bytes huffman_table(uint8_t id, const std::array<uint8_t, 16>& counts, const Bytes& symbols) {
  Bytes out{id};
  out.insert(out.end(), counts.begin(), counts.end());
  return out + symbols;
}

Bytes entropy_bits(const std::string& bits) {
  Bytes out;
  int filled = 0;
  uint8_t current = 0;
  auto put = [&](int bit) {
    current = static_cast<uint8_t>((current << 1) | bit);
    if (++filled < 8) return;
    out.push_back(current);
    if (current == 0xFF) out.push_back(0x00);
    filled = 0;
    current = 0;
  };
  // "110 01 1" gives six bits, and two 1 bits fill the byte: 11001111, or 0xCF.
  for (char c : bits) {
    if (c == '0' || c == '1') put(c - '0');
  }
  while (filled != 0) put(1);
  return out;
}

Bytes segment_body(const Bytes& payload) {
  const Bytes whole = segment(0x00, payload);
  return Bytes(whole.begin() + 2, whole.end());
}

FedInput::FedInput(InputBuffer& in, const Bytes& bytes) : input(in) {
  const std::string path = dir.write("input.jpg", bytes);
  input.handle = open(path.c_str(), O_RDONLY);
  if (input.handle < 0) throw std::runtime_error("cannot open " + path);
  input.bytes_left = 0;
  input.next = 0;
}

FedInput::~FedInput() {
  close(input.handle);
  input.handle = -1;
}

int FedInput::taken() const { return input.next; }

std::string printed(const std::function<void()>& call) {
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    call();
  } catch (...) {
    // The capture must end before the exception goes on, as GoogleTest allows only one capture of
    // standard output at a time.
    std::fflush(stdout);
    testing::internal::GetCapturedStdout();
    throw;
  }
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

int exit_code_of(RunState& run, const std::function<Status()>& call) {
  Status s = call();
  return s.ok() ? -1 : driver::end_with_failure(run, s.failure());
}

int noted_exit_code_of(RunState& run, const std::function<void()>& call) {
  call();
  return exit_code_of(run, [&run] { return take_noted(run.entropy.end); });
}

}  // namespace taviren::test
