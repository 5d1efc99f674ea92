// Hand-made input for the table parsers and the entropy decoder: DHT table
// definitions, entropy-coded data written as bit strings, and the bytes fed
// to the viewer's own input buffer through a temporary file.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "support/segment_bytes.h"
#include "driver/run_state.h"
#include "support/temp_dir.h"

namespace taviren::test {

// One DHT table definition: identifier byte, the 16 counts, the symbols.
Bytes huffman_table(uint8_t id, const std::array<uint8_t, 16>& counts, const Bytes& symbols);

// Entropy-coded data from a string of '0' and '1' (other characters are
// ignored, so "110 01 1" reads well): packed most significant bit first, the
// last byte filled with 1 bits, and a 0x00 stuffed after every 0xFF.
Bytes entropy_bits(const std::string& bits);

// A segment as its parser sees it, after the two marker bytes: the length
// field and the payload.
Bytes segment_body(const Bytes& payload);

// Opens the bytes as the JPEG file of an input buffer (a run's), with the
// buffer empty, as a pass starts. Closes the file when it goes.
struct FedInput {
  FedInput(InputBuffer& input, const Bytes& bytes);
  ~FedInput();
  FedInput(const FedInput&) = delete;
  FedInput& operator=(const FedInput&) = delete;
  // Bytes taken from the file so far (files smaller than one read block).
  int taken() const;

  TempDir dir;
  InputBuffer& input;
};

// What a call printed on standard output.
std::string printed(const std::function<void()>& call);

// The exit code with which a stage's call ended the run, its failure told
// as the run's driver tells it (message, English line, display), or -1
// when it did not fail.
int exit_code_of(RunState& run, const std::function<Status()>& call);
// The same for a call that reads without returning a status (the bit
// reader's): the failure its reads noted.
int noted_exit_code_of(RunState& run, const std::function<void()>& call);

}  // namespace taviren::test
