// Reading a scan without restart markers on several threads. The scan's
// entropy-coded data is cut into pieces; the first is read from the scan's
// start, every other one from a byte of its own, taken for the start of an
// MCU (symbol_reader.h). Huffman codes fall into step soon: once a reader's
// block boundary is one where the reader of the piece before, read on past
// its own end, has one too, at the same place in the MCU, the two read the
// same from there on. The later piece's blocks are then known: their index
// in the scan from the meeting point, and each scan position's DC predictor
// from the difference of the two readers' predictors there.
//
// A piece whose predecessor does not meet it before the end of its range is
// read again, on the run's thread, from where the known reading got to, on
// into the pieces after it until one is met. Whatever the 16-bit reader
// would treat out of the ordinary ends what is known: from the MCU row it
// lies in on, the scan is read as one thread reads it, with its messages,
// failures and pages.
//
// Example: four pieces of a 2x2-sampled scan (six blocks an MCU). Piece 1
// begins inside a luminance block; its reader decodes garbage for a few
// blocks, then its boundaries fall on true ones, but first as a Cb block
// taken for block 0 of an MCU (the same bit, another place: no meeting), and
// some blocks later on the true start of an MCU. Piece 0, read on past its
// end, has a boundary there too at block 0 of its MCU: the readers meet.
// If piece 0 counted 3000 blocks to there and piece 1 counted 42, piece 1's
// block j is the scan's block j + 2958, and each position's predictor is
// piece 1's plus what piece 0 had there minus what piece 1 had.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "common/end_run.h"
#include "jpeg/decode/symbol_reader.h"
#include "scan/scan_map.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// The file the scan is read from, its bytes in memory or through pread:
// the scan's data from file offset `start` on to the file's end (the data
// itself ends at the first 0xFF not followed by a stuffed zero, or there).
struct ScanFile {
  const uint8_t* memory = nullptr;
  int64_t memory_size = 0;
  int handle = -1;
  int64_t start = 0;
  int64_t end = 0;
  // The file offsets of the 0xFF data bytes (each followed by its stuffed
  // zero) of the pieces read, in order, up to where the data ends.
  std::vector<int64_t> stuffed;
};

// Runs `work` on `count` threads of their own while the calling thread
// runs `meanwhile` (when given) and then waits, noticing Ctrl-C on `console`
// when there is one; when either fails the workers are asked to stop
// through `stop`. Fewer threads when the system gives fewer, and `work` on
// the calling thread when it gives none: the work takes its parts from a
// counter of its own, so any number of threads does it all.
Status on_threads(Console* console, size_t count, std::atomic<bool>& stop, const std::function<void()>& work,
                  const std::function<Status()>& meanwhile = {});

// The byte at a file offset (0 where the file has none). `window` keeps
// what was read last, for the next look near it.
struct FileWindow {
  int64_t offset = -1;
  size_t size = 0;
  std::array<uint8_t, 4096> bytes{};
};
uint8_t byte_at(const ScanFile& file, int64_t offset, FileWindow& window);
// The file offset of data byte q of the scan (the stuffed zeros not
// counted), and the data byte at a file offset that holds one.
int64_t offset_of_data_byte(const ScanFile& file, uint64_t q);
uint64_t data_byte_at(const ScanFile& file, int64_t offset);

// One piece of the data: file offsets [from, to). Its reader's positions
// count from `from`; `origin` places them in the scan's data once the
// pieces before are read (bits).
struct Piece {
  int64_t from = 0;
  int64_t to = 0;
  uint64_t origin = 0;
  uint64_t length = 0;              // the data bytes of [from, to)
  std::vector<int64_t> stuffed;     // its 0xFF data bytes
  decode::BlockRecords records;     // read from `from` as the start of an MCU
  decode::SymbolReader after;       // the reader where it stopped
  // The reader read on from `after` until it met the next piece (or passed
  // that piece's blocks): the blocks, where it stopped, and where they met
  // (own block, the next piece's block).
  decode::BlockRecords overrun;
  decode::SymbolReader overrun_after;
  std::optional<std::pair<size_t, size_t>> meeting;
};

// Blocks [first, end) of `records` read exactly: the scan's block `block`
// is `first`, and a predictor of scan position c is the noted one plus
// offset[c] (16-bit).
struct KnownStretch {
  const decode::BlockRecords* records;
  size_t first;
  size_t end;
  uint64_t block;
  std::array<int16_t, 3> offset;
};

struct PiecedScan {
  ScanFile file;
  std::array<decode::SymbolTable, 4> tables;  // DC 0, DC 1, AC 0, AC 1
  decode::SymbolLayout layout;
  std::vector<Piece> pieces;
  std::deque<decode::BlockRecords> read_again;  // on the run's thread, where a piece was not met
  std::vector<KnownStretch> known;
  uint64_t known_mcus = 0;  // from the scan's start
  uint64_t total_mcus = 0;
  ReaderLandmark start{};  // the run's reader at the scan's first MCU
  std::array<int16_t, 3> start_predictors{};
  std::array<size_t, 3> components{};  // the frame component of each scan position
};

// The fewest pixels a picture has for its scan to be read this way: a
// smaller one is read before the threads would pay for themselves.
inline constexpr int64_t kPiecedPixels = 1000000;

// Whether the scan whose header was just read can be read in pieces: more
// than one thread, no restart interval, a regular file or bytes in memory,
// the reader at a byte boundary, tables the symbol reader covers, and a
// picture of kPiecedPixels or more.
bool reads_in_pieces(ScanRun& run);

// The symbol reader's look-ups and the MCU's layout from the decoder's
// scan, in `scan`; false where the scan has more blocks an MCU than
// McuBlocks holds.
bool lay_out(const DecoderState& decoder, PiecedScan& scan);

// Reads the scan's data from where the run's reader stands, in pieces on
// the run's threads, and joins them; the run's reader is not moved. `read`
// false, with nothing read, where there is not the memory for it or the
// data is too short or too long to pay. Ctrl-C is noticed while the threads
// read; `meanwhile`, when given, runs on the run's thread while they read
// (the pieces are cut by then), and its failure ends the reading.
Status read_in_pieces(ScanRun& run, PiecedScan& scan, uint64_t total_mcus, bool& read,
                      const std::function<Status(const PiecedScan&)>& meanwhile = {});

// The parts of read_in_pieces, for a scan's data of a test's own: pieces
// from the file offsets given (the first at file.start, each moved past a
// stuffed zero it would begin with), read on `threads` threads, then joined
// on this one.
void cut_pieces(PiecedScan& scan, const std::vector<int64_t>& starts);
void read_pieces(PiecedScan& scan, size_t threads, const std::atomic<bool>& stop);
Status join_pieces(PiecedScan& scan, Console& console);

// The predictor of scan position c where the scan's block g begins, and
// the DC predictor of block g's position after it (g within what is known).
int16_t predictor_at(const PiecedScan& scan, uint64_t g, int c);
int16_t block_dc(const PiecedScan& scan, uint64_t g);
// Where the scan's block g begins, in bits of the data.
uint64_t block_position(const PiecedScan& scan, uint64_t g);

// The run's reader as it stands where MCU m begins (m within what is known),
// as the block decoders leave it: the predictors of the first `positions`
// scan positions moved, the others as at the scan's start.
ReaderLandmark landmark_at(const PiecedScan& scan, uint64_t m, int positions, FileWindow& window);

}  // namespace taviren::scan
