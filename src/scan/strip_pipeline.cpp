// The displaying pass with decoding threads.
#include "scan/strip_pipeline.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/end_run.h"
#include "jpeg/decode/byte_reader.h"
#include "scan/piece_rows.h"
#include "scan/restart_starts.h"
#include "scan/row_reader.h"
#include "scan/scan_plan.h"
#include "scan/strip_buffer.h"
#include "scan/worker_voice.h"

namespace taviren::scan {
namespace {

// A decoded row handed over: what was said, how it ended, where it left
// the reader.
struct RowResult {
  // False when the row's result is not the run's to show: the map did not
  // fit where the row ends, or no reader could start the row.
  bool holds = true;
  std::vector<std::string> said;
  std::optional<Failure> ended;  // how the row ended the run
  ReaderLandmark end{};                       // the reader after the row
  std::optional<ReaderLandmark> handed_over;  // and after the next row's restart
};

// A group of consecutive rows, decoded by one worker: rows of a narrow
// picture are quick, and handing each over alone would cost more than it
// gains.
struct Slot {
  std::vector<StripBuffer> strips;
  std::vector<RowResult> results;
  size_t group = 0;  // the group it takes next
  bool ready = false;
  size_t rows_done = 0;  // rows of the group with a result
  bool shaped = false;   // its strips are made
  // The run's thread drew the group it held. One a slot: a wake-up costs
  // tens of microseconds in a virtual machine, and only the worker whose
  // next group this slot takes has anything to do.
  std::condition_variable freed;
};

bool copy_shape(const StripBuffer& from, StripBuffer& to) {
  to.stride = from.stride;
  to.rows = from.rows;
  for (size_t p = 0; p < from.planes.size(); ++p) {
    to.row_pointers[p].fill(nullptr);
    if (!from.planes[p]) continue;
    // Zeroed, as the run's own strip: a mode's unfilled planes hold the same
    // bytes on every run.
    to.planes[p].reset(new (std::nothrow) uint8_t[static_cast<size_t>(from.rows) * static_cast<size_t>(from.stride)]());
    if (!to.planes[p]) return false;
    for (int32_t i = 0; i < from.rows; ++i)
      to.row_pointers[p][static_cast<size_t>(i)] = to.planes[p].get() + static_cast<size_t>(i) * static_cast<size_t>(from.stride);
  }
  return true;
}

size_t strip_bytes(const StripBuffer& strip) {
  size_t planes = 0;
  for (const auto& p : strip.planes) planes += p ? 1 : 0;
  return planes * static_cast<size_t>(strip.rows) * static_cast<size_t>(strip.stride);
}

// Where each row's reader starts.
enum class RowStarts {
  in_order,        // one worker reads every row after the other, as the run would
  from_map,        // at the prescan's landmarks
  after_restarts,  // at restart markers found in the file, checked row by row
};

// The run's thread draws every row, and the drawing costs about what the
// decoding of a row does: past three workers, more only wait, and each
// costs its reader, its look-up tables and its share of the strips.
constexpr int kMostWorkers = 3;

class Pipeline {
 public:
  Pipeline(ScanRun& run, const ScanPlan& plan, const McuSpan& span, RowStarts starts)
      : run_(run), plan_(plan), span_(span), starts_(starts), rows_(strip_count(run, plan)),
        mapped_rows_(starts == RowStarts::from_map ? std::min(rows_, run.scan_map.leave.size()) : rows_),
        workers_(starts == RowStarts::in_order ? 1 : static_cast<size_t>(std::clamp(run.threads - 1, 1, kMostWorkers))) {}

  ~Pipeline() { stop_workers(); }

  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The workers' readers and slots (the strips come with a slot's first
  // use, on the worker), and where the rows start; false when there is not
  // the memory for them.
  bool prepare() {
    // A group holds at least 128 decoded MCUs, up to 16 rows and 512 KB of
    // strips, while there are groups enough for every worker; a few groups
    // a worker, and no more than 4 MB of strips unless each worker is to
    // have one (a strip holds the picture's whole width, and every page of
    // it costs a fault when first written).
    const int32_t decoded = starts_ == RowStarts::from_map ? span_.end - span_.first : span_.row_end;
    const auto per_row = static_cast<size_t>(std::max<int32_t>(1, decoded / plan_.mcu_width));
    const size_t row_bytes = std::max<size_t>(1, strip_bytes(run_.strip));
    group_rows_ = std::clamp<size_t>((128 + per_row - 1) / per_row, 1, 16);
    group_rows_ = std::clamp<size_t>(std::min(group_rows_, (size_t{512} << 10) / row_bytes), 1, 16);
    while (group_rows_ > 1 && rows_ / group_rows_ < 4 * workers_) --group_rows_;
    groups_ = (rows_ + group_rows_ - 1) / group_rows_;
    const size_t group_bytes = row_bytes * group_rows_;
    size_t slots = std::max(std::clamp<size_t>(groups_ / 4, 2, 16), 2 * workers_);
    slots = std::min(slots, std::max<size_t>((size_t{4} << 20) / group_bytes, workers_ + 1));
    slots_ = std::vector<Slot>(slots);
    for (size_t i = 0; i < slots_.size(); ++i) {
      Slot& slot = slots_[i];
      slot.group = i;
      slot.strips = std::vector<StripBuffer>(group_rows_);
      slot.results = std::vector<RowResult>(group_rows_);
    }
    tail_.results.resize(1);
    // After a map's rows the run's reader goes to where the scan ends,
    // reading the file's blocks on the way: a worker does that beside the
    // rows, on a copy of the reader's input, which the run takes at the end.
    // Only where the reads leave the descriptor's position alone, and with
    // every row on the map.
    const InputBuffer& in = run_.entropy.input;
    walks_ahead_ = starts_ == RowStarts::from_map && mapped_rows_ == rows_ &&
                   (in.memory != nullptr || in.read_at >= 0) && run_.scan_map.enter.size() > rows_;
    if (walks_ahead_) walked_ = in;
    for (size_t w = 0; w < workers_; ++w) {
      voices_.push_back(std::unique_ptr<Voice>(new (std::nothrow) Voice(stop_, run_)));
      if (!voices_.back()) return false;
      if (starts_ != RowStarts::in_order) {
        readers_.push_back(make_reader(run_, voices_.back()->console));
        if (!readers_.back()) return false;
        start_reader(*readers_.back(), run_);
      }
    }
    if (starts_ == RowStarts::after_restarts) {
      scan_start_ = reader_landmark(run_);
      const DecoderState& d = run_.entropy.decoder;
      const auto mcus_per_row = static_cast<size_t>(span_.row_end / plan_.mcu_width);
      const size_t every = mcus_per_row / static_cast<size_t>(d.restart_interval) * group_rows_;
      for (int64_t offset : restart_starts(run_.entropy.input, scan_start_.offset, every, groups_ - 1))
        group_starts_.push_back(after_marker(run_, offset, scan_start_, false));
    }
    return true;
  }

  Status run() {
    for (size_t w = 0; w < workers_; ++w)
      threads_.emplace_back([this, w] {
        if (starts_ == RowStarts::in_order) {
          decode_in_order(*voices_[w]);
          return;
        }
        if (w == 0 && walks_ahead_) walk_to_end(*voices_[w]);
        decode_groups(*voices_[w], *readers_[w]);
      });
    std::optional<ReaderLandmark> previous_end, previous_hand_over;
    size_t row = 0;
    int32_t y = 0;
    for (size_t group = 0; group < groups_; ++group) {
      Slot& slot = slots_[group % slots_.size()];
      for (size_t i = 0; i < group_rows_ && row < rows_; ++i, ++row, y += plan_.mcu_height) {
        TAVIREN_TRY(poll_break(run_));
        // Past the rows the map holds: on from where the next row begins,
        // as one thread reads.
        if (row == mapped_rows_) {
          stop_workers();
          return finish_here(row, y);
        }
        TAVIREN_TRY(wait_for(slot, i));
        const RowResult& result = slot.results[i];
        // A row a worker could not read as the run would, and every row
        // after it, is read on this thread from where the run's reader
        // stands.
        const bool chained = starts_ != RowStarts::after_restarts || i > 0 || group == 0 ||
                             (group - 1 < group_starts_.size() && previous_hand_over == group_starts_[group - 1]);
        if (!result.holds || !chained) {
          stop_workers();
          if (starts_ == RowStarts::after_restarts && previous_end) TAVIREN_TRY(go_to(run_, *previous_end));
          return finish_here(row, y);
        }
        previous_end = result.end;
        previous_hand_over = result.handed_over;
        TAVIREN_TRY(deliver(slot.results[i]));
        draw_strip(run_, plan_, slot.strips[i], y);
      }
      {
        const std::lock_guard<std::mutex> held(mutex_);
        slot.ready = false;
        slot.rows_done = 0;
        slot.group += slots_.size();
      }
      // The worker that takes the slot next is woken with a few others
      // (each wake-up costs the drawing thread a system call), or as soon as
      // this thread would wait for a row.
      freed_.push_back(&slot);
      if (freed_.size() >= std::max<size_t>(1, slots_.size() / 2)) wake_workers();
    }
    if (starts_ == RowStarts::in_order) {
      TAVIREN_TRY(wait_for(tail_, 0));
      TAVIREN_TRY(deliver(tail_.results[0]));
    }
    if (walks_ahead_) {
      TAVIREN_TRY(wait_for(tail_, 0));
      TAVIREN_TRY(deliver(tail_.results[0]));
      stop_workers();
      ScanMap& map = run_.scan_map;
      map.active = false;
      run_.entropy.input = walked_;
      set_reader_bits(run_.entropy.decoder, map.enter[rows_]);
      return {};
    }
    stop_workers();
    // The run's reader where the scan ends, as if it had read every row.
    if (starts_ == RowStarts::from_map) return leave_map(run_, rows_);
    if (starts_ == RowStarts::after_restarts && previous_end) return go_to(run_, *previous_end);
    return {};
  }

 private:
  // The view of the run that a worker's row is decoded in: the worker's
  // strip, reader and voice, never the strip observer.
  ScanRun view(decode::EntropyDecoder& decoding, StripBuffer& strip, ScanMap& map, Voice& voice) {
    return ScanRun{decoding, run_.pair_display, strip, map, run_.settings, run_.kernels, no_observer_, voice.console,
                   one_thread_};
  }

  // One worker, the run's own reader, row after row: the run's entropy
  // decoder, lent to the worker with the worker's console while the run's
  // thread only draws.
  void decode_in_order(Voice& voice) {
    decode::EntropyDecoder& decoding = run_.entropy;
    struct Lent {
      RunEnd& end;
      Console* const own;
      ~Lent() { end.console = own; }
    } lent{decoding.end, decoding.end.console};
    decoding.end.console = &voice.console;
    size_t row = 0;
    for (size_t group = 0; group < groups_; ++group) {
      Slot* slot = take_slot(group, voice);
      if (slot == nullptr) return;
      for (size_t i = 0; i < group_rows_ && row < rows_; ++i, ++row) {
        ScanRun worker = view(decoding, slot->strips[i], run_.scan_map, voice);
        if (attempt([&] { return decode_strip(worker, plan_, span_, row); }, *slot, i, voice)) return;
      }
    }
    ScanRun worker = view(decoding, run_.strip, run_.scan_map, voice);
    attempt([&] { return leave_map(worker, rows_); }, tail_, 0, voice);
  }

  // The copy of the run's input taken to where the scan ends, reading the
  // blocks on the way as the run's reader would; how that ended is the
  // tail's, said after the last row.
  void walk_to_end(Voice& voice) {
    RunEnd end{&voice.console, {}};
    const int64_t target = run_.scan_map.enter[rows_].offset;
    attempt(
        [&] {
          decode::advance_input(walked_, end, target);
          return take_noted(end);
        },
        tail_, 0, voice);
  }

  // Any of several workers: the next group not taken, from its start.
  void decode_groups(Voice& voice, RowReader& reader) {
    decode::EntropyDecoder& decoding = reader;
    // The rows decoded here never use the map: each starts where it is
    // told and reads on to its end.
    ScanMap unused_map{};
    for (;;) {
      const size_t group = next_group_.fetch_add(1);
      if (group >= groups_) return;
      Slot* slot = take_slot(group, voice);
      if (slot == nullptr) return;
      const size_t first = group * group_rows_;
      const size_t last = std::min(rows_, first + group_rows_);
      if (starts_ == RowStarts::after_restarts) {
        if (group > 0 && group - 1 >= group_starts_.size()) {
          // No marker found where the group would start.
          bool holds = false;
          attempt([] { return Status{}; }, *slot, 0, voice, &holds);
          continue;
        }
        place_reader(reader, run_,
                     group == 0 ? scan_start_ : after_marker(run_, group_starts_[group - 1].offset, scan_start_, true));
      }
      for (size_t row = first; row < last; ++row) {
        ScanRun worker = view(decoding, slot->strips[row - first], unused_map, voice);
        bool holds = true;
        std::optional<ReaderLandmark> end, handed_over;
        const auto part = [&]() -> Status {
          if (starts_ == RowStarts::from_map) {
            const ScanMap& map = run_.scan_map;
            if (row >= mapped_rows_) {
              holds = false;
              return {};
            }
            // Where every column is shown a row's landmark is where the row
            // before left the reader.
            if (row == first || !(reader_landmark(worker) == map.enter[row])) place_reader(reader, run_, map.enter[row]);
            decode_shown_mcus(worker, plan_, span_);
            TAVIREN_TRY(take_noted(worker.entropy.end));
            holds = reader_landmark(worker) == map.leave[row];
            return {};
          }
          decode_row_mcus(worker, plan_, span_, 0);
          TAVIREN_TRY(take_noted(worker.entropy.end));
          end = reader_landmark(worker);
          // What the restart check of the next group's first MCU does, tried
          // on the reader: its words are not the run's, and the group is done.
          if (row + 1 == last && row + 1 < rows_) {
            std::vector<std::string> kept = std::move(voice.words.said);
            handed_over = after_next_restart(decoding, worker);
            voice.words.said = std::move(kept);
          }
          return {};
        };
        if (attempt(part, *slot, row - first, voice, &holds, &end, &handed_over)) break;
      }
    }
  }

  // The slot of `group` once the run's thread has drawn what it held; null
  // when the workers are to stop, or when there is not the memory for its
  // strips (its first row is then handed over as not holding).
  Slot* take_slot(size_t group, Voice& voice) {
    Slot& slot = slots_[group % slots_.size()];
    {
      std::unique_lock<std::mutex> held(mutex_);
      slot.freed.wait(held, [&] { return (slot.group == group && !slot.ready) || stop_.load(); });
      if (stop_.load()) return nullptr;
    }
    // Strips are made by the workers, each as it first takes the slot:
    // clearing them costs a fault for every page, better not paid by the
    // drawing thread.
    if (!slot.shaped) {
      for (StripBuffer& strip : slot.strips) {
        if (!copy_shape(run_.strip, strip)) {
          const bool holds = false;
          attempt([] { return Status{}; }, slot, 0, voice, &holds);
          return nullptr;
        }
      }
      slot.shaped = true;
    }
    return &slot;
  }

  // Runs a worker's part of row i of a group and hands the row over; true
  // when the group is done: the row ended the run or does not hold.
  template <typename Part>
  bool attempt(Part part, Slot& slot, size_t i, Voice& voice, const bool* holds = nullptr,
               const std::optional<ReaderLandmark>* end = nullptr,
               const std::optional<ReaderLandmark>* handed_over = nullptr) {
    std::optional<Failure> ended;
    if (Status s = part(); !s.ok()) ended = s.take();
    const bool row_holds = holds == nullptr || *holds;
    bool done = false;
    {
      const std::lock_guard<std::mutex> held(mutex_);
      RowResult& r = slot.results[i];
      r.said = std::move(voice.words.said);
      voice.words.said.clear();
      r.ended = std::move(ended);
      r.holds = row_holds;
      r.end = end != nullptr && *end ? **end : ReaderLandmark{};
      r.handed_over = handed_over != nullptr ? *handed_over : std::nullopt;
      slot.rows_done = i + 1;
      // The run's thread reads no row of a group past one that ends it.
      if (r.ended || !row_holds) slot.rows_done = slot.results.size();
      done = r.ended.has_value() || !row_holds;
    }
    filled_.notify_all();
    return done;
  }

  // Waits for row i of a slot, polling the console as a long read does, so
  // that Ctrl-C is noticed while a worker waits for a slow file.
  Status wait_for(Slot& slot, size_t i) {
    std::unique_lock<std::mutex> held(mutex_);
    if (slot.rows_done <= i && !freed_.empty()) {
      held.unlock();
      wake_workers();
      held.lock();
    }
    while (slot.rows_done <= i) {
      if (filled_.wait_for(held, std::chrono::milliseconds(50), [&] { return slot.rows_done > i; })) break;
      held.unlock();
      if (console::take_break(run_.console)) return broken_off();
      held.lock();
    }
    return {};
  }

  // What the worker said for the row, now, on the run's thread; and the
  // end of the run where the row ended it.
  Status deliver(RowResult& result) {
    say_again(run_, result.said);
    if (!result.ended) return {};
    stop_workers();
    return std::move(*result.ended);
  }

  // The rest of the pass on the run's thread, as one thread runs it.
  Status finish_here(size_t row, int32_t y) {
    // This row's poll has been taken.
    for (bool polled = true; y < run_.entropy.decoder.image_height; y += plan_.mcu_height, ++row, polled = false) {
      if (!polled) TAVIREN_TRY(poll_break(run_));
      TAVIREN_TRY(decode_strip(run_, plan_, span_, row));
      draw_strip(run_, plan_, run_.strip, y);
    }
    return leave_map(run_, row);
  }

  // Wakes the workers waiting for the slots freed since the last time.
  void wake_workers() {
    for (Slot* slot : freed_) slot->freed.notify_all();
    freed_.clear();
  }

  void stop_workers() {
    {
      const std::lock_guard<std::mutex> held(mutex_);
      stop_.store(true);
    }
    for (Slot& slot : slots_) slot.freed.notify_all();
    for (std::thread& t : threads_)
      if (t.joinable()) t.join();
  }

  ScanRun& run_;
  const ScanPlan& plan_;
  const McuSpan& span_;
  const RowStarts starts_;
  const size_t rows_;
  const size_t mapped_rows_;  // rows the map holds landmarks for
  const size_t workers_;
  size_t group_rows_ = 1;
  size_t groups_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> next_group_{0};
  std::vector<std::unique_ptr<Voice>> voices_;
  std::vector<std::unique_ptr<RowReader>> readers_;
  ReaderLandmark scan_start_{};
  std::vector<ReaderLandmark> group_starts_;  // after the restart before group g + 1
  Observer* no_observer_ = nullptr;
  const int one_thread_ = 1;
  std::vector<Slot> slots_;
  std::vector<Slot*> freed_;  // drawn, their workers not yet woken
  Slot tail_;
  bool walks_ahead_ = false;
  InputBuffer walked_{};
  std::mutex mutex_;
  std::condition_variable filled_;  // a worker finished a row
  std::vector<std::thread> threads_;
};

}  // namespace

Status run_pipelined_scan(ScanRun& run, const ScanPlan& plan, const McuSpan& span, bool& shown) {
  shown = false;
  RowStarts starts = RowStarts::in_order;
  bool mapped_here = false;
  if (run.scan_map.active && reads_anywhere(run)) {
    starts = RowStarts::from_map;
  } else if (plan.mcu_width > 0 && rows_begin_intervals(run, span.row_end / plan.mcu_width)) {
    starts = RowStarts::after_restarts;
  } else {
    TAVIREN_TRY(map_in_pieces(run, plan, span, mapped_here));
    if (mapped_here) starts = RowStarts::from_map;
    else if (!(span.first == 0 && span.end >= span.row_end)) return {};
  }
  Pipeline pipeline(run, plan, span, starts);
  if (!pipeline.prepare()) {
    // The pass on one thread reads every row; a map made here may not.
    if (mapped_here) run.scan_map.active = false;
    return {};
  }
  shown = true;
  return pipeline.run();
}

}  // namespace taviren::scan
