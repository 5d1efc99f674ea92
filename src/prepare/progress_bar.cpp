/*
 * Keeps one line of standard error up to date by returning to its start, writing over it and
 * erasing the rest. The calls that print take the mutex and leave the work to the _locked helpers,
 * which must not lock again because the mutex is not recursive.
 */
#include "prepare/progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace taviren::prepare {

ProgressBar::ProgressBar(int total) : total_(total), shown_(isatty(STDERR_FILENO) == 1),
                                      start_(std::chrono::steady_clock::now()) {}

// Without a terminal drawn_ stays false, so no escape codes reach a log.
void ProgressBar::clear_locked() {
  if (drawn_) std::fputs("\r\033[K", stderr);
  drawn_ = false;
}

void ProgressBar::draw_locked() {
  if (!shown_) return;
  winsize ws{};
  const int columns = ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 ? ws.ws_col : 80;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  char left[32] = "";
  if (done_ > 0 && done_ < total_) {
    // The mean time per file so far, times the files left: 3 of 10 done in 6 seconds gives 14
    // seconds, "0:14".
    const long seconds = static_cast<long>(elapsed / done_ * (total_ - done_) + 0.5);
    std::snprintf(left, sizeof left, ", %ld:%02ld left", seconds / 60, seconds % 60);
  }
  char tail[96];
  std::snprintf(tail, sizeof tail, " %d/%d files%s", done_, total_, left);
  // Two columns for the brackets and one left free at the right edge, so that the line does not
  // wrap.
  const int width = columns - static_cast<int>(std::strlen(tail)) - 3;
  std::string bar;
  // In a narrow window only the count is shown.
  if (width >= 10) {
    const int full = static_cast<int>(static_cast<long>(width) * done_ / (total_ > 0 ? total_ : 1));
    bar.reserve(static_cast<size_t>(width) + 2);
    bar.push_back('[');
    bar.append(static_cast<size_t>(full), '#');
    bar.append(static_cast<size_t>(width - full), '.');
    bar.push_back(']');
  }
  std::fprintf(stderr, "\r%s%s\033[K", bar.c_str(), tail);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::line(const std::string& text) {
  const std::lock_guard lock(mutex_);
  clear_locked();
  std::fprintf(stderr, "%s\n", text.c_str());
  draw_locked();
}

void ProgressBar::file_done() {
  const std::lock_guard lock(mutex_);
  ++done_;
  draw_locked();
}

void ProgressBar::tick() {
  const std::lock_guard lock(mutex_);
  draw_locked();
}

// Comes last: a later tick would draw the bar again.
void ProgressBar::finish() {
  const std::lock_guard lock(mutex_);
  clear_locked();
  std::fflush(stderr);
}

}  // namespace taviren::prepare
