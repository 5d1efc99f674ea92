// The prescan counted from a scan read in pieces.
#include "scan/piece_prescan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "common/fixed16.h"
#include "jpeg/decode/byte_reader.h"
#include "jpeg/decode/mcu_blocks.h"
#include "scan/piece_reading.h"
#include "scan/scan_map.h"

namespace taviren::scan {
namespace {

// Counts MCUs [first, end) as count_mcu_colors counts the MCUs that
// decode_mcu_dc leaves: value 0 of each block the dequantised DC over 8.
// The blocks come stretch by stretch; a stretch may begin inside an MCU,
// and a record's place in its MCU is the scan block's.
void count_mcus(const PiecedScan& scan, const std::array<int16_t, 3>& dc_quant, const McuSamples& samples,
                uint64_t first, uint64_t end, McuBlocks& mcu, ColorHistogram& histogram) {
  const decode::SymbolLayout& layout = scan.layout;
  const auto blocks = static_cast<uint64_t>(layout.blocks);
  uint64_t g = first * blocks;
  const uint64_t last = end * blocks;
  const auto& known = scan.known;
  size_t s = static_cast<size_t>(
      std::upper_bound(known.begin(), known.end(), g, [](uint64_t v, const KnownStretch& k) { return v < k.block; }) -
      known.begin());
  s = s == 0 ? 0 : s - 1;
  size_t b = 0;
  for (; g < last && s < known.size(); ++s) {
    const KnownStretch& k = known[s];
    const uint64_t stop = std::min<uint64_t>(last, k.block + (k.end - k.first));
    const int16_t* dc = &k.records->dc[k.first + static_cast<size_t>(g - k.block)];
    for (; g < stop; ++g, ++dc) {
      const int c = layout.position[b];
      const int16_t predictor = fixed16::add(*dc, k.offset[static_cast<size_t>(c)]);
      const int16_t value = fixed16::wrap(int32_t{predictor} * dc_quant[static_cast<size_t>(c)]);
      mcu.blocks[static_cast<size_t>(c)][layout.slot[b]][0] = static_cast<int16_t>(value / 8);
      if (++b == blocks) {
        b = 0;
        count_mcu_colors(mcu, samples, histogram);
      }
    }
  }
}

}  // namespace

Status run_piece_prescan(ScanRun& run, const McuSamples& samples, ColorHistogram& histogram, size_t rows,
                         bool& counted) {
  counted = false;
  const DecoderState& d = run.entropy.decoder;
  const int32_t mcu_width = 8 * int32_t{d.max_h_sampling};
  if (rows == 0 || mcu_width <= 0 || !reads_in_pieces(run)) return {};
  const auto per_row = static_cast<uint64_t>((d.image_width + mcu_width - 1) / mcu_width);
  // While the threads read, this one takes a copy of the run's input
  // towards where the scan will end, reading the file's blocks on the way
  // as the run's reader will (up to the last piece's start, which the known
  // blocks reach unless the data goes wrong before); the run takes the copy
  // when the end lies beyond it. Only where the reads leave the
  // descriptor's position alone.
  const InputBuffer& in = run.entropy.input;
  InputBuffer walked = in;
  RunEnd walk_end{&run.console, {}};
  bool walking = in.memory != nullptr || in.read_at >= 0;
  const auto walk = [&](const PiecedScan& cut) -> Status {
    if (!walking || cut.pieces.empty()) return {};
    decode::advance_input(walked, walk_end, cut.pieces.back().from);
    Status s = take_noted(walk_end);
    if (s.ok()) return {};
    walking = false;
    // Ctrl-C is the run's to end; a read that failed is met again, in its
    // place, by the run's own reader.
    if (s.failure().exit_code == kExitNormal && s.failure().message == nullptr) return s;
    return {};
  };
  PiecedScan scan;
  bool read = false;
  TAVIREN_TRY(read_in_pieces(run, scan, rows * per_row, read, walk));
  if (!read) return {};
  counted = true;
  const size_t known_rows = static_cast<size_t>(std::min<uint64_t>(rows, scan.known_mcus / per_row));
  const uint64_t mcus = known_rows * per_row;

  // The parts' histograms, each its own MCU blocks.
  const size_t threads = static_cast<size_t>(std::clamp(run.threads, 1, 16));
  const size_t parts = mcus == 0 ? 0 : std::min<uint64_t>(4 * threads, mcus);
  std::unique_ptr<ColorHistogram[]> counts(new (std::nothrow) ColorHistogram[parts]());
  std::unique_ptr<McuBlocks[]> blocks(new (std::nothrow) McuBlocks[threads]());
  std::array<int16_t, 3> dc_quant{};
  for (int c = 0; c < scan.layout.positions; ++c) {
    const ComponentInfo& info = d.components[scan.components[static_cast<size_t>(c)]];
    dc_quant[static_cast<size_t>(c)] = d.quant_tables[static_cast<size_t>(info.quant_table) & 3].entries[0];
  }
  // While the threads count, this one notes the map's landmarks and takes
  // the run's reader to where the known blocks end.
  ScanMap& map = run.scan_map;
  FileWindow window;
  const auto take_landmarks = [&]() -> Status {
    if (map.recording) {
      const McuSpan span = map.span;
      const auto first = static_cast<uint64_t>(span.first / mcu_width);
      const auto end = static_cast<uint64_t>(span.end / mcu_width);
      for (uint64_t r = 0; r < known_rows; ++r) {
        map.enter.push_back(landmark_at(scan, r * per_row + first, scan.layout.positions, window));
        map.leave.push_back(landmark_at(scan, r * per_row + end, scan.layout.positions, window));
      }
    }
    const ReaderLandmark end_mark = landmark_at(scan, mcus, scan.layout.positions, window);
    if (walking && decode::input_position(walked) <= end_mark.offset) {
      decode::advance_input(walked, walk_end, end_mark.offset);
      TAVIREN_TRY(take_noted(walk_end));
      run.entropy.input = walked;
      set_reader_bits(run.entropy.decoder, end_mark);
      return {};
    }
    return go_to(run, end_mark);
  };
  if (parts > 0 && counts && blocks) {
    std::atomic<size_t> next{0}, worker{0};
    std::atomic<bool> stop{false};
    TAVIREN_TRY(on_threads(
        &run.console, threads, stop,
        [&] {
          McuBlocks& mcu = blocks[worker.fetch_add(1) % threads];
          for (size_t k; (k = next.fetch_add(1)) < parts && !stop.load();)
            count_mcus(scan, dc_quant, samples, mcus * k / parts, mcus * (k + 1) / parts, mcu, counts[k]);
        },
        take_landmarks));
    for (size_t k = 0; k < parts; ++k)
      for (size_t i = 0; i < histogram.size(); ++i) histogram[i] += counts[k][i];
  } else {
    // Short of memory for the parts (or nothing to count): one count on
    // this thread.
    McuBlocks mcu{};
    count_mcus(scan, dc_quant, samples, 0, mcus, mcu, histogram);
    TAVIREN_TRY(take_landmarks());
  }
  if (known_rows == rows) return {};
  return prescan_rows(run, samples, histogram, known_rows, rows, true, true);
}

}  // namespace taviren::scan
