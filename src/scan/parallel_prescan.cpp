// The prescan's chunks of rows on several threads.
#include "scan/parallel_prescan.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/end_run.h"
#include "scan/restart_starts.h"
#include "scan/row_reader.h"
#include "scan/scan_map.h"
#include "scan/scan_plan.h"
#include "scan/worker_voice.h"

namespace taviren::scan {
namespace {

// The worker that takes a chunk fills it without a lock and sets done last, under the mutex. The
// run's thread looks at the other results only after wait_for has seen done, so nothing may be
// written to a chunk after that.
struct Chunk {
  size_t first = 0;  // rows [first, end)
  size_t end = 0;
  bool started = true;  // a marker was found where it begins
  ColorHistogram histogram{};
  std::vector<ReaderLandmark> enter, leave;
  std::vector<std::string> said;
  std::optional<Failure> ended;  // how the chunk ended the run
  ReaderLandmark end_state{};                 // the reader after its last MCU
  std::optional<ReaderLandmark> handed_over;  // and after the next restart
  bool done = false;
};

class ChunkedPrescan {
 public:
  ChunkedPrescan(ScanRun& run, const McuSamples& samples, size_t rows)
      : run_(run), samples_(samples), rows_(rows), workers_(static_cast<size_t>(run.threads)) {}
  ~ChunkedPrescan() { stop_workers(); }
  ChunkedPrescan(const ChunkedPrescan&) = delete;
  ChunkedPrescan& operator=(const ChunkedPrescan&) = delete;

  bool prepare(size_t markers_per_row) {
    // Four chunks a thread, but never more than rows, so each chunk has at least one row. 135 rows
    // on 4 threads make 16 chunks: [0, 8), [8, 16) and so on to [126, 135), each beginning where
    // the one before ends.
    const size_t count = std::min(rows_, 4 * workers_);
    chunks_ = std::vector<Chunk>(count);
    for (size_t k = 0; k < count; ++k) {
      chunks_[k].first = k * rows_ / count;
      chunks_[k].end = (k + 1) * rows_ / count;
    }
    for (size_t w = 0; w < workers_; ++w) {
      voices_.push_back(std::unique_ptr<Voice>(new (std::nothrow) Voice(stop_, run_)));
      if (!voices_.back()) return false;
      readers_.push_back(make_reader(run_, voices_.back()->console));
      if (!readers_.back()) return false;
      start_reader(*readers_.back(), run_);
    }
    // Row 0 begins at start_ and needs no marker, so entry r of row_starts_ belongs to row r + 1.
    // The list may come out shorter than rows_ - 1; a chunk whose entry is missing is not read by
    // a worker.
    start_ = reader_landmark(run_);
    for (int64_t offset : restart_starts(run_.entropy.input, start_.offset, markers_per_row, rows_ - 1))
      row_starts_.push_back(after_marker(run_, offset, start_, false));
    return true;
  }

  // Takes the chunks in row order, whatever order they finish in, so that words, landmarks and a
  // failure come out in the picture's order.
  Status run(ColorHistogram& histogram) {
    for (size_t w = 0; w < workers_; ++w) threads_.emplace_back([this, w] { count_chunks(*voices_[w], *readers_[w]); });
    ScanMap& map = run_.scan_map;
    const Chunk* previous = nullptr;
    for (Chunk& chunk : chunks_) {
      TAVIREN_TRY(wait_for(chunk));
      if (previous != nullptr) {
        // An empty handed_over compares unequal, so a chunk before that found no way through its
        // restart breaks the chain too.
        const bool chained = chunk.started && chunk.first - 1 < row_starts_.size() &&
                             previous->handed_over == row_starts_[chunk.first - 1];
        if (!chained) {
          // From here on as one thread reads it.
          stop_workers();
          // end_state lies before the restart, which is then read again from there. The histograms
          // added so far stay, and only rows from chunk.first on are still to count.
          TAVIREN_TRY(go_to(run_, previous->end_state));
          return prescan_rows(run_, samples_, histogram, chunk.first, rows_, true, true);
        }
      }
      // Said before the failure is looked at, so that a failing chunk's words still come before
      // its end.
      say_again(run_, chunk.said);
      if (chunk.ended) {
        stop_workers();
        return std::move(*chunk.ended);
      }
      for (size_t i = 0; i < histogram.size(); ++i) histogram[i] += chunk.histogram[i];
      if (map.recording) {
        // The landmark where a chunk's first shown MCU begins, at the row's
        // start, is the reader of the chunk before as it ended.
        if (previous != nullptr && map.span.first == 0) map.enter.push_back(previous->end_state);
        map.enter.insert(map.enter.end(), chunk.enter.begin(), chunk.enter.end());
        map.leave.insert(map.leave.end(), chunk.leave.begin(), chunk.leave.end());
      }
      previous = &chunk;
    }
    stop_workers();
    // The workers moved only readers of their own; the run's reader has yet to be put where the
    // last chunk ended.
    if (previous != nullptr) return go_to(run_, previous->end_state);
    return {};
  }

 private:
  void count_chunks(Voice& voice, RowReader& reader) {
    decode::EntropyDecoder& decoding = reader;
    Observer* no_observer = nullptr;
    const int one_thread = 1;
    for (;;) {
      // Each index goes to one worker, in rising order, so the chunks the run's thread waits for
      // first are begun first.
      const size_t k = next_chunk_.fetch_add(1);
      if (k >= chunks_.size() || stop_.load()) return;
      Chunk& chunk = chunks_[k];
      // A map of the chunk's own keeps the workers from adding to the run's landmarks at the same
      // time.
      ScanMap map{};
      map.recording = run_.scan_map.recording;
      map.span = run_.scan_map.span;
      ScanRun view{reader, run_.pair_display, run_.strip, map, run_.settings, run_.kernels, no_observer, voice.console,
                   one_thread};
      if (k > 0 && chunk.first - 1 >= row_starts_.size()) {
        // Such a chunk is still marked done below; without that the run's thread would go on
        // waiting for it.
        chunk.started = false;
      } else {
        place_reader(reader, run_, k == 0 ? start_ : after_marker(run_, row_starts_[chunk.first - 1].offset, start_, true));
        Status counted = prescan_rows(view, samples_, chunk.histogram, chunk.first, chunk.end, false, k == 0);
        if (!counted.ok()) {
          chunk.ended = counted.take();
        } else {
          // Noted before the next restart is tried, since run() may have to resume from this side
          // of it.
          chunk.end_state = reader_landmark(view);
          if (chunk.end < rows_) {
            // The next chunk's first restart, tried: its words are not the
            // run's.
            std::vector<std::string> kept = std::move(voice.words.said);
            chunk.handed_over = after_next_restart(decoding, view);
            voice.words.said = std::move(kept);
          }
        }
      }
      const std::lock_guard<std::mutex> held(mutex_);
      chunk.enter = std::move(map.enter);
      chunk.leave = std::move(map.leave);
      chunk.said = std::move(voice.words.said);
      voice.words.said.clear();
      chunk.done = true;
      done_.notify_all();
    }
  }

  // Waits for a chunk, noticing Ctrl-C as a long read does.
  Status wait_for(const Chunk& chunk) {
    std::unique_lock<std::mutex> held(mutex_);
    while (!chunk.done) {
      if (done_.wait_for(held, std::chrono::milliseconds(50), [&] { return chunk.done; })) break;
      // The mutex is let go while the console is looked at, so that workers can publish meanwhile;
      // done is tested again once it is held.
      held.unlock();
      if (console::take_break(run_.console)) return broken_off();
      held.lock();
    }
    return {};
  }

  // May be called repeatedly: threads already joined are skipped. The destructor calls it for the
  // early returns of run(), as destroying a thread not yet joined ends the program.
  void stop_workers() {
    stop_.store(true);
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  ScanRun& run_;
  const McuSamples& samples_;
  const size_t rows_;
  const size_t workers_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> next_chunk_{0};
  std::vector<Chunk> chunks_;
  std::vector<std::unique_ptr<Voice>> voices_;
  std::vector<std::unique_ptr<RowReader>> readers_;
  ReaderLandmark start_{};
  std::vector<ReaderLandmark> row_starts_;  // after the restart before row r + 1
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
};

}  // namespace

Status run_parallel_prescan(ScanRun& run, const McuSamples& samples, ColorHistogram& histogram, size_t rows,
                            bool& counted) {
  counted = false;
  const DecoderState& d = run.entropy.decoder;
  const int32_t mcu_width = 8 * int32_t{d.max_h_sampling};
  // Rounded up, so a partly filled last MCU counts: 1000 pixels at 16 a MCU make 63.
  const int32_t mcus_per_row = (d.image_width + mcu_width - 1) / mcu_width;
  if (run.threads <= 1 || rows < kPipelinedRows || !rows_begin_intervals(run, mcus_per_row)) return {};
  ChunkedPrescan prescan(run, samples, rows);
  if (!prescan.prepare(static_cast<size_t>(mcus_per_row / d.restart_interval))) return {};
  // Set before the run, so that a failure in it is not taken for a prescan that did not apply.
  counted = true;
  return prescan.run(histogram);
}

}  // namespace taviren::scan
