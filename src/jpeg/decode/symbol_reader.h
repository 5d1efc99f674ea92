// The symbol reader: reads the entropy-coded data of an interleaved or
// single-component scan for its Huffman codes and magnitude bits alone, so
// that a scan without restart markers can be read on several threads. A
// reader may start at any byte of the data, taking it for the start of an
// MCU; it notes where each block begins and the DC predictor of the block's
// scan position after it. Its predictors start at 0: once the reader has
// fallen into step with the true decoding, each position's predictor is off
// by one constant.
//
// It takes exactly the bits the 16-bit reader takes wherever that reader does
// nothing out of the ordinary. Where that reader would (a bit string that is
// no code, a DC size category above 15, a symbol that is no byte, a
// coefficient or a ZRL that carries the position past 63, bits past the end
// of the data), the block is noted as irregular and the reader goes on in a
// way of its own: from such a block on, only the 16-bit reader may say what
// happens.
//
// Positions are bits of the data with the stuffed zero after each 0xFF
// removed, counted from the byte where the reader started. Example: started
// at the bytes 12 FF 00 34, the data bytes are 12 FF 34, and position 17 is
// the second bit of 34.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "jpeg/decode/decoder_state.h"

namespace taviren::decode {

// The reader looks at the next kSymbolBits bits at once.
inline constexpr int kSymbolBits = 12;

// A table's look-ups by the next 12 bits, for its use as a DC or an AC table.
// `code`: the code found there as decode_huffman finds it (the first length
// from min_length on whose code lies below code_end): for a DC table its
// length | size category << 4, for an AC table its length | symbol << 8;
// 0 where the code is longer than 12 bits or its symbol is not an ordinary
// one (a DC size above 15, a symbol that is no byte), which the search of
// all sixteen lengths then handles.
// `run` (AC only): as many codes with their magnitude bits as lie wholly
// within the 12 bits, while their zig-zag advances add up to 62 at most or
// the last one is the end of block: bits 0..3 the bits they take, bits 4..9
// the sum of their advances (run + 1 for a coefficient, 16 for ZRL; 63 when
// the last is the end of block, which ends the block whatever came before),
// bits 10..15 how far the codes before the last advance (the last code
// starts that far on). 0 where the first code or its bits reach further.
// Example: with 00 the code of 0x01 (one magnitude bit) and 1010 the end of
// block, 00 1 00 0 1010 xx is 0x01, 0x01, end of block: 3 + 3 + 4 bits,
// 63, the last code 2 on: 10 | 63 << 4 | 2 << 10.
struct SymbolTable {
  const HuffmanTable* table = nullptr;
  std::array<uint16_t, 1 << kSymbolBits> code{};
  std::array<uint16_t, 1 << kSymbolBits> run{};
};

// Builds the look-ups of a loaded table (min_length 1..16).
void build_symbol_table(SymbolTable& out, const HuffmanTable& table, bool ac);

// The most blocks an MCU may hold: three positions of up to 4 x 4 blocks.
inline constexpr int kMostBlocks = 48;

// The blocks of an MCU in decoding order: each one's scan position, its
// place in McuBlocks (h * 4 + v) and the look-ups of its tables.
struct SymbolLayout {
  int blocks = 0;
  int positions = 0;
  std::array<uint8_t, kMostBlocks> position{};
  std::array<uint8_t, kMostBlocks> slot{};
  std::array<const SymbolTable*, kMostBlocks> dc{};
  std::array<const SymbolTable*, kMostBlocks> ac{};
};

// A store that grows without clearing what it adds (every element is
// written before it is read).
template <typename T>
struct Grown {
  std::unique_ptr<T[]> items;
  size_t room = 0;
  T& operator[](size_t i) { return items[i]; }
  const T& operator[](size_t i) const { return items[i]; }
  void reserve(size_t n, size_t kept) {
    if (n <= room) return;
    std::unique_ptr<T[]> more(new T[n]);
    for (size_t i = 0; i < kept; ++i) more[i] = items[i];
    items = std::move(more);
    room = n;
  }
};

// What a reader noted, block by block: start[j] is the reader's position
// where block j begins (bits), and origin + start[j] that position in the
// scan's data, once the reader's start is placed there (origin: where the
// reader's position 0 lies); dc[j] is the block's position's predictor after
// it; `end` is the reader's position where the last block noted ends. `irregular` lists the blocks read out of the
// ordinary, in order. `first_predictors` are the reader's predictors before
// the first block noted. Every record begins where the reader believed an
// MCU to begin, so block j's place in its MCU is j modulo the MCU's blocks.
struct BlockRecords {
  uint64_t origin = 0;
  Grown<uint32_t> start;
  Grown<int16_t> dc;
  size_t count = 0;
  uint32_t end = 0;
  std::vector<size_t> irregular;
  std::array<int16_t, 3> first_predictors{};

  uint64_t begins(size_t j) const { return origin + (j < count ? start[j] : end); }
};

// Room in `out` for at least `blocks` more blocks.
void make_room(BlockRecords& out, size_t blocks);

// Where a reader's bytes come from: the file's bytes in memory, or a window
// onto the file that is moved along by pread.
struct SymbolBytes {
  const uint8_t* memory = nullptr;
  int64_t memory_size = 0;
  int handle = -1;
  std::unique_ptr<uint8_t[]> buffer;
  size_t capacity = 0;
  // The window: bytes [offset, offset + size) of the file.
  const uint8_t* bytes = nullptr;
  int64_t offset = 0;
  size_t size = 0;
};

// The same file, a window of its own (false when there is not the memory).
bool open_symbol_bytes(SymbolBytes& out, const uint8_t* memory, int64_t memory_size, int handle);

// A reader's place in the data. Every 0xFF of the data is followed by its
// stuffed zero; the first 0xFF that is not (a marker), or the end of the
// file, is where the data ends, and 0 bits are read past it.
struct SymbolReader {
  SymbolBytes* source = nullptr;
  const uint8_t* p = nullptr;    // the next byte to load, in the window
  const uint8_t* end = nullptr;  // the window's end, or where the data ends
  uint64_t acc = 0;              // the top `bits` bits unread, the first highest
  int bits = 0;
  uint64_t fed = 0;              // data bytes loaded: the position of p, in bytes
  int64_t at = 0;                // the file offset of p, kept when the reading stops
  // Where the data ends, in bits, once the reader has met it.
  uint64_t data_end = UINT64_MAX;
  int64_t marker_at = -1;        // the file offset where it ends, once met
  std::array<int16_t, 3> predictors{};
  // The 0xFF data bytes loaded below file offset `noted_below` are noted
  // (their file offsets) here, when set.
  std::vector<int64_t>* stuffed = nullptr;
  int64_t noted_below = 0;

  uint64_t position() const { return fed * 8 - static_cast<uint64_t>(bits); }
};

// A reader at file offset `at`, taken for the start of an MCU, with nothing
// loaded and its position 0.
void start_symbol_reader(SymbolReader& reader, SymbolBytes& source, int64_t at);
// The reader, as read_mcus left it, reading on through `source` (another
// thread's, say).
void move_symbol_reader(SymbolReader& reader, SymbolBytes& source);

// Reads whole MCUs into `out` while an MCU would begin with the next byte
// to load below file offset `stop` and fewer than `most` were read. An MCU
// that read past the end of the data is noted irregular (its first block),
// and the reading stops after it. Returns the MCUs read.
size_t read_mcus(SymbolReader& reader, const SymbolLayout& layout, BlockRecords& out, int64_t stop, size_t most);

}  // namespace taviren::decode
