// --transcode: a JPEG file whose frame the viewer does not read (progressive,
// arithmetic-coded, or both) converted losslessly, in memory, to a baseline
// Huffman JPEG with libjpeg-turbo's coefficient transcoding, so that the
// viewer's own decoder can show it. The quantised coefficients, the tables
// of quantisation and the comments and application segments stay as they
// are; only the entropy coding changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taviren::host {

// A hostile file must not cost unbounded time or memory.
inline constexpr int kMaxScans = 1000;                    // real encoders write a few dozen
inline constexpr long kMaxCoefficientMemory = 1L << 30;  // bytes
inline constexpr int kMaxSide = 32767;                   // what the viewer's frame can hold

struct Transcoded {
  enum class Outcome {
    as_it_is,   // a frame the viewer reads itself, or one it refuses as before
    converted,  // `bytes` is the baseline file
    refused,    // `reason` says why; exit_code is 3 or 4
  };
  Outcome outcome = Outcome::as_it_is;
  std::vector<uint8_t> bytes;
  std::string reason;
  int exit_code = 0;
};

// The conversion of a whole file's bytes.
Transcoded transcode(const uint8_t* data, size_t size);

}  // namespace taviren::host
