// What the tests of the presenters need around the viewer: a private X
// server (Xvfb) with a small X client to find, capture and close windows; the
// viewer running in the background with an environment of the test's
// choosing; other programs (xdotool, tmux, stty) run with a time limit.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace taviren::test {

// The process environment in the C locale, without DISPLAY and
// WAYLAND_DISPLAY (so that no test reaches the desktop it runs on), plus
// extra "NAME=value" entries.
std::vector<std::string> clean_environment(const std::vector<std::string>& extra = {});

struct ToolResult {
  int exit_code;    // -1: could not start, or killed at the time limit
  std::string out;  // standard output
};
// Runs argv[0] (searched in PATH) with the environment given.
ToolResult run_tool(const std::vector<std::string>& argv, const std::vector<std::string>& env, int timeout_ms = 10000);
// Is a program of this name in PATH?
bool have_program(const std::string& name);

// Xvfb on a display number it picks itself; stopped at destruction.
class Xvfb {
 public:
  Xvfb(int width, int height);
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  bool started() const { return !display_.empty(); }
  const std::string& display() const { return display_; }  // ":N"
  // The environment for a viewer that opens windows on it.
  std::vector<std::string> viewer_environment() const;

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// A window's pixels, RGB, rows top to bottom.
struct Capture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
};

// An X client for the tests, with libX11 loaded at run time (the tests link
// no X library). ok() is false where it cannot load or connect.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool ok() const { return display_ != nullptr; }
  // The first top-level window whose name starts with prefix, waiting for
  // it to be mapped; 0 when none came in time.
  unsigned long find_window(const std::string& prefix, int timeout_ms);
  // A window's title ("" when it has none).
  std::string name_of(unsigned long window);
  bool capture(unsigned long window, Capture& out);
  // Asks the window to close as a window manager does (WM_DELETE_WINDOW).
  bool close_window(unsigned long window);

 private:
  struct Library;
  std::unique_ptr<Library> x_;
  void* display_ = nullptr;
};

// The viewer in the background: standard input a pipe kept open (so that
// the key wait really waits until a key or the end of the test), standard
// output collected as it comes. Killed at destruction if still running.
class BackgroundViewer {
 public:
  BackgroundViewer(const std::vector<std::string>& args, const std::vector<std::string>& env,
                   const std::string& cwd = "");
  ~BackgroundViewer();
  BackgroundViewer(const BackgroundViewer&) = delete;
  BackgroundViewer& operator=(const BackgroundViewer&) = delete;
  // Waits until the output holds text; false at the time limit.
  bool wait_for_output(const std::string& text, int timeout_ms);
  // Closes the viewer's standard input, as a launcher's is.
  void end_input();
  // Is the process still running?
  bool running();
  // Waits for the end: the exit code, or -1 at the time limit (then killed).
  int wait_exit(int timeout_ms);
  std::string output();

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int exit_code_ = -1;
  bool ended_ = false;
  std::mutex mutex_;
  std::string out_;
  std::thread reader_;
};

}  // namespace taviren::test
