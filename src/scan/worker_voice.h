// A worker thread's way to report and to end its part of a run: what it
// would print is kept, in order, with the display step a failure asked for,
// for the run's thread to say and take when it reaches that part. The
// worker's own Ctrl-C is the run thread's request to stop.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/end_run.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// What a worker said, in order.
struct Said {
  bool explanation;  // an English line, else message bytes
  std::string text;
};

// A worker's observer: keeps what it is told; a break only when the run's
// thread asks the workers to stop (the run's own breaks are the run
// thread's to take, at its console polls).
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

// The display step a failure in a worker asked for, taken later.
class KeptStep final : public DisplayRestore {
 public:
  void take_step(DisplayStep s) override { step = s; }
  std::optional<DisplayStep> step;
};

// A worker's way to report and to end its part of the run.
struct Voice {
  // `reader`: the worker's own input, which a failure's explanation names a
  // position in; null where the worker reads with the run's.
  Voice(const std::atomic<bool>& stop, const ScanRun& run, const InputBuffer* reader)
      : words(stop),
        console{&words, run.console.charset, run.console.escape_file_text, {}, {}, {}},
        end{&console, &step, run.end.in_eoi_step, run.end.explainer, reader} {}
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
  KeptWords words;
  KeptStep step;
  Console console;
  RunEnd end;
};

// Says on the run's console what a worker said, and forgets it.
void say_again(ScanRun& run, std::vector<Said>& said);

}  // namespace taviren::scan
