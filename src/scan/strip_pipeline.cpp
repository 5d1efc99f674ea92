// The pipelined displaying pass.
#include "scan/strip_pipeline.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/end_run.h"
#include "scan/scan_plan.h"
#include "scan/strip_buffer.h"

namespace taviren::scan {
namespace {

// What the worker said while decoding a row, in order.
struct Said {
  bool explanation;  // an English line, else message bytes
  std::string text;
};

// The worker's observer: keeps what it is told; a break only when the run's
// thread asks the worker to stop (the run's own breaks are the run thread's
// to take, at its console polls).
class KeptWords final : public Observer {
 public:
  explicit KeptWords(const std::atomic<bool>& stop) : stop_(stop) {}
  void message(std::string_view bytes) override { said.push_back({false, std::string(bytes)}); }
  void explain(std::string_view line) override { said.push_back({true, std::string(line)}); }
  bool take_break() override { return stop_.load(); }
  std::vector<Said> said;

 private:
  const std::atomic<bool>& stop_;
};

// The display step a failure in the worker asked for, taken later.
class KeptStep final : public DisplayRestore {
 public:
  void take_step(DisplayStep s) override { step = s; }
  std::optional<DisplayStep> step;
};

// A decoded row handed over: its strip, what was said, how it ended.
struct Slot {
  StripBuffer strip;
  bool ready = false;
  std::vector<Said> said;
  std::optional<int> ended;  // the exit code of a run the row ended
  std::optional<DisplayStep> step;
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

// How far the worker may run ahead: a few strips of a short picture (each
// strip costs its memory and its page faults), up to 16 of a tall one,
// where many small strips would otherwise hand over one at a time.
size_t slots_for(size_t rows) { return rows / 8 < 2 ? 2 : rows / 8 > 16 ? 16 : rows / 8; }

class Pipeline {
 public:
  Pipeline(ScanRun& run, const ScanPlan& plan, const McuSpan& span)
      : run_(run), plan_(plan), span_(span), rows_(strip_count(run, plan)), words_(stop_),
        console_{&words_, run.console.charset, run.console.escape_file_text, {}, {}, {}},
        end_{&console_, &step_, run.end.in_eoi_step, run.end.explainer}, slots_(slots_for(rows_)) {}

  ~Pipeline() {
    {
      const std::lock_guard<std::mutex> held(mutex_);
      stop_.store(true);
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // The worker's strips; false when there is not the memory for them.
  bool prepare() {
    for (Slot& slot : slots_)
      if (!copy_shape(run_.strip, slot.strip)) return false;
    return true;
  }

  void run() {
    worker_ = std::thread([this] { decode_all(); });
    size_t row = 0;
    for (int32_t y = 0; y < run_.decoder.image_height; y += plan_.mcu_height, ++row) {
      poll_break(run_);
      Slot& slot = slots_[row % slots_.size()];
      wait_for(slot);
      deliver(slot);
      draw_strip(run_, plan_, slot.strip, y);
      {
        const std::lock_guard<std::mutex> held(mutex_);
        slot.ready = false;
      }
      changed_.notify_all();
    }
    wait_for(tail_);
    deliver(tail_);
    worker_.join();
  }

 private:
  // The worker's view of the run: its own strip and its own words, the
  // run's decoder and input (which only it touches until it is done).
  void decode_all() {
    Observer* no_strip_observer = nullptr;
    const int one_thread = 1;
    const decode::DecodeRun& d = run_.decode_run;
    decode::DecodeRun decoding{d.decoder, d.input, d.mcu, d.kernels, d.code_caches, d.settings, console_, end_};
    const auto worker = [&](StripBuffer& strip) {
      return ScanRun{decoding,     run_.screen_run, run_.decoder, run_.input,   run_.mcu,
                     strip,        run_.scan_map,   run_.palette, run_.settings, run_.kernels,
                     no_strip_observer, console_,   end_,         one_thread};
    };
    for (size_t row = 0; row < rows_; ++row) {
      Slot& slot = slots_[row % slots_.size()];
      {
        std::unique_lock<std::mutex> held(mutex_);
        changed_.wait(held, [&] { return !slot.ready || stop_.load(); });
        if (stop_.load()) return;
      }
      ScanRun view = worker(slot.strip);
      if (attempt([&] { decode_strip(view, plan_, span_, row); }, slot)) return;
    }
    ScanRun view = worker(run_.strip);
    attempt([&] { leave_map(view, rows_); }, tail_);
  }

  // Runs the worker's part of a row and hands the row over; true when it
  // ended the run.
  template <typename Part>
  bool attempt(Part part, Slot& slot) {
    std::optional<int> ended;
    try {
      part();
    } catch (const RunEnded& e) {
      ended = e.exit_code;
    }
    {
      const std::lock_guard<std::mutex> held(mutex_);
      slot.said = std::move(words_.said);
      words_.said.clear();
      slot.ended = ended;
      slot.step = step_.step;
      slot.ready = true;
    }
    changed_.notify_all();
    return ended.has_value();
  }

  // Waits for the worker's row, polling the console as a long read does, so
  // that Ctrl-C is noticed while the worker waits for a slow file.
  void wait_for(Slot& slot) {
    std::unique_lock<std::mutex> held(mutex_);
    while (!slot.ready) {
      if (changed_.wait_for(held, std::chrono::milliseconds(50), [&] { return slot.ready; })) break;
      held.unlock();
      honour_break(run_.end);
      held.lock();
    }
  }

  // What the worker said for the row, now, on the run's thread; and the
  // end of the run where the row ended it.
  void deliver(Slot& slot) {
    Observer* out = run_.console.observer;
    for (const Said& s : slot.said) {
      if (s.explanation) out->explain(s.text);
      else out->message(s.text);
    }
    slot.said.clear();
    if (!slot.ended) return;
    if (slot.step && *slot.step != DisplayStep::none) run_.end.display->take_step(*slot.step);
    worker_.join();
    end_run(*slot.ended);
  }

  ScanRun& run_;
  const ScanPlan& plan_;
  const McuSpan& span_;
  const size_t rows_;
  std::atomic<bool> stop_{false};
  KeptWords words_;
  KeptStep step_;
  Console console_;
  RunEnd end_;
  std::vector<Slot> slots_;
  Slot tail_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread worker_;
};

}  // namespace

bool run_pipelined_scan(ScanRun& run, const ScanPlan& plan, const McuSpan& span) {
  Pipeline pipeline(run, plan, span);
  if (!pipeline.prepare()) return false;
  pipeline.run();
  return true;
}

}  // namespace taviren::scan
