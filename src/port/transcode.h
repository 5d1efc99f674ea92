// A JPEG file whose frame the viewer does not read (progressive,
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

namespace taviren::port {

// What a conversion may cost: a hostile file must not take unbounded time
// or memory. The viewer, taviren-prepare and the page all convert with the
// same defaults.
struct TranscodeBounds {
  int64_t max_memory = int64_t{1} << 30;  // bytes of coefficients held at once
  int max_scans = 1000;                   // real encoders write a few dozen
};

inline constexpr int kMaxSide = 32767;  // what the viewer's frame can hold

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
Transcoded transcode(const uint8_t* data, size_t size, const TranscodeBounds& bounds = {});

}  // namespace taviren::port
