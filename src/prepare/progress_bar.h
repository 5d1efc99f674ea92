// What a batch tells the user while it runs: a progress bar on a terminal
// (files done, time left), the lines of failing files above it, and the
// summary at the end. Every line goes through here, so that none cuts the
// bar in two.
#pragma once

#include <chrono>
#include <mutex>
#include <string>

namespace taviren::prepare {

class ProgressBar {
 public:
  // The bar is drawn on standard error only when it is a terminal.
  explicit ProgressBar(int total);
  // A line for standard error, printed above the bar.
  void line(const std::string& text);
  void file_done();
  // Redraws the bar (for the clock of the time left).
  void tick();
  // Takes the bar away.
  void finish();

 private:
  void draw_locked();
  void clear_locked();

  std::mutex mutex_;
  const int total_;
  int done_ = 0;
  const bool shown_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace taviren::prepare
