// A worker thread's console: what it would print is kept, in order, for the
// run's thread to say when it reaches that part of the run; a failure is the
// worker's part's returned Failure, said by the run's driver. The worker's
// own Ctrl-C is the run thread's request to stop.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "common/end_run.h"
#include "scan/scan_run.h"

namespace taviren::scan {

// A worker's observer: keeps the messages it is told; a break only when the
// run's thread asks the workers to stop (the run's own breaks are the run
// thread's to take, at its console polls).
class KeptWords final : public Observer {
 public:
  explicit KeptWords(const std::atomic<bool>& stop) : stop_(stop) {}
  void message(std::string_view bytes) override { said.emplace_back(bytes); }
  bool take_break() override { return stop_.load(); }
  std::vector<std::string> said;

 private:
  const std::atomic<bool>& stop_;
};

// A worker's console: what its decoder says is kept.
struct Voice {
  Voice(const std::atomic<bool>& stop, const ScanRun& run)
      : words(stop),
        console{&words, run.console.charset, run.console.language, run.console.escape_file_text, {}, {}, {}} {}
  Voice(const Voice&) = delete;
  Voice& operator=(const Voice&) = delete;
  KeptWords words;
  Console console;
};

// Says on the run's console what a worker said, and forgets it.
void say_again(ScanRun& run, std::vector<std::string>& said);

}  // namespace taviren::scan
