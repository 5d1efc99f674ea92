// The zlib stream of a PNG file written as its rows come, in blocks.
//
// The decoded picture and the pages are written at the end of a run, and a
// general deflate (zlib's or libdeflate's fastest level) spends longer on
// one 640x400 photograph than the viewer spends decoding and showing it. A filtered
// photograph's rows repeat little but runs (of zeros where the picture is
// flat), so each block here is coded as its bytes and its runs of one byte
// repeated (matches at distance 1) with a Huffman code fitted to it, and
// the coding is a table look-up and a shift per byte or run. On such rows
// that is within a few percent of zlib's best, at several times its speed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace taviren::port::deflate {

// Code lengths of at most `limit` bits for the symbols of `counts`, a
// complete prefix code (the Kraft sum is exactly one, as inflaters ask of
// every code but the distances'): symbols with a count of 0 get length 0.
// Fewer than two used symbols are made two by giving the lowest unused one a
// length too. `limit` must allow a code for every symbol (2^limit >= n).
void code_lengths(const uint32_t* counts, size_t n, int limit, uint8_t* lengths);

struct BlockStream {
  uint64_t bits = 0;   // not yet written, lowest first
  int bit_count = 0;
  uint32_t adler = 1;  // of every byte given so far
  // Whole bytes made so far, for the caller to take (and set `size` to 0).
  // Grown without being cleared first: only the bytes written are touched.
  std::unique_ptr<uint8_t[]> out;
  size_t size = 0;
  size_t capacity = 0;
  std::unique_ptr<uint8_t[]> scratch;  // for coding a block in stretches side by side
  size_t scratch_capacity = 0;
  std::unique_ptr<uint16_t[]> tokens;  // a block's bytes and runs
  size_t token_capacity = 0;
};

// The zlib header.
void begin_stream(BlockStream& stream);
// One block of `size` bytes (any number, 0 too); the last one also ends the
// stream with its check value, and leaves `out` with every byte of it.
void add_block(BlockStream& stream, const uint8_t* data, size_t size, bool last);

}  // namespace taviren::port::deflate
