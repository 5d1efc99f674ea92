// A JPEG file whose frame the viewer does not read (progressive,
// arithmetic-coded, or both) converted losslessly, in memory, to a baseline
// Huffman JPEG with libjpeg-turbo's coefficient transcoding, so that the
// viewer's own decoder can show it. The quantised coefficients, the tables
// of quantisation and the comments and application segments stay as they
// are; only the entropy coding changes. The viewer, taviren-prepare and the
// page all convert here, with the same bounds.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace taviren::port {

// What a conversion may cost. A hostile file must not take unbounded time
// or memory, and a real photo must still convert: the limits grow with the
// file's size, since a real photo's coefficients take at most some tens of
// times its compressed bytes (a 100-megapixel photo sampled 4:4:4 holds
// 600 MB of them in a file of 10 to 30 MB), while a hostile file declares a
// huge picture in a few bytes, or repeats a scan of a few bytes thousands of
// times over it (conversion_cost.h counts what that costs).
struct TranscodeBounds {
  // Bytes the coefficients may take, and with them the work; 0 for the
  // default of the file's size (default_max_memory).
  int64_t max_memory = 0;
};

inline constexpr int64_t kMegabyte = int64_t{1} << 20;
// The coefficients: 256 bytes for each byte of the file, at least 128 MB
// (a million blocks: 64 megapixels of grey, 21 sampled 4:2:0, even in the
// smallest file) and at most 1024 MB unless --max-memory asks for more.
inline constexpr int64_t kMemoryFloor = 128 * kMegabyte;
inline constexpr int64_t kMemoryPerFileByte = 256;
inline constexpr int64_t kMemoryCeiling = 1024 * kMegabyte;
// The work: 4 steps for each byte the coefficients may take, or 8192 for
// each byte of the file where that is more. A file of up to 64 KB may take
// 537 million steps, a quarter of a second at most. A real Huffman-coded
// file needs about two steps per byte of its coefficients; a progressive
// arithmetic-coded photo sampled 4:2:0 about 2000 per byte of the file at a
// bit per pixel, and so it converts down to a quarter of a bit per pixel.
inline constexpr int64_t kStepsPerMemoryByte = 4;
inline constexpr int64_t kStepsPerFileByte = 8192;
inline constexpr int kMaxSide = 32767;  // what the viewer's frame can hold

// The limit on the coefficients' memory of a file of `size` bytes without
// --max-memory.
int64_t default_max_memory(size_t size);

// The value of --max-memory=MB, for the viewer and taviren-prepare alike:
// megabytes from 1 to a terabyte's worth. The bytes, or 0 when the value is
// not such a number.
int64_t max_memory_option(const char* value);
inline constexpr const char* kMaxMemoryRule = "--max-memory=MB takes a number of megabytes from 1 to 1048576";

// Whether a file's frame is one that transcode converts, from its first
// bytes; unknown when they end before its frame header does.
enum class Conversion { none, needed, unknown };
Conversion conversion_needed(const uint8_t* data, size_t size);

struct Transcoded {
  enum class Outcome {
    as_it_is,   // a frame the viewer reads itself, or one it refuses as before
    converted,  // `bytes` is the baseline file
    refused,    // `reason` says why; exit_code is 3 or 4
    stopped,    // `stop` was set
  };
  Outcome outcome = Outcome::as_it_is;
  std::vector<uint8_t> bytes;
  // A sentence without the file's name, for "cannot show NAME: ..." or
  // "NAME: not prepared: ...": what the file is, why it was not converted
  // and, where a larger limit would do, the --max-memory that allows it.
  std::string reason;
  int exit_code = 0;
};

// The conversion of a whole file's bytes. It ends soon after `stop` is set.
Transcoded transcode(const uint8_t* data, size_t size, const TranscodeBounds& bounds = {},
                     const std::atomic<bool>* stop = nullptr);

// The viewer's line for a refused conversion of the file `name` (the page
// gives the same line as the command).
std::string refusal_line(const std::string& name, const Transcoded& refused);

}  // namespace taviren::port
