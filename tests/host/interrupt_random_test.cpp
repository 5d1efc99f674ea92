// Ctrl-C at random moments of a long run, on a pseudo-terminal as a user
// would have it: while the prescan or the display pass decodes, and during
// the key wait. Every run ends with exit code 0, the terminal back in its
// normal mode, and the PNG files asked for complete and showing what was
// drawn so far. Also: files that cannot be written leave nothing behind.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using Clock = std::chrono::steady_clock;

struct PtyRun {
  int exit_code = -1;
  std::string out;
  bool terminal_normal = false;  // the terminal's mode after the run is the one before it
  double seconds_to_bell = 0;    // from the file-name line to the key wait
  double seconds_to_optimizer = 0;  // from the file-name line to the end of the prescan
};

// When to interrupt: `delay` after the text `after` appeared. Without an
// interruption, a key ends the key wait.
struct Interrupt {
  std::string after;
  std::chrono::microseconds delay{-1};  // negative: none
  int signal_number = SIGINT;
};

PtyRun run_on_pty(const std::vector<std::string>& args, const Interrupt& interrupt) {
  // The terminal's mode before the run: the one it must have after it.
  termios initial{};
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
  tcgetattr(slave, &initial);
  close(slave);
  close(master);
  master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    std::vector<std::string> all{"--display=none", "--charset=sjis"};
    all.insert(all.end(), args.begin(), args.end());
    test::exec_taviren(all);
  }
  PtyRun run;
  const std::string name_line = test::sjis("ファイル名 = ");
  const std::string optimizing = test::sjis("アナログパレットを最適化します。");
  bool optimized = false;
  Clock::time_point named{}, due{};
  bool sent = false, rang = false;
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  int status = 0;
  bool ended = false;
  while (!ended && Clock::now() < deadline) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 1) > 0) {
      char buffer[4096];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) run.out.append(buffer, static_cast<size_t>(n));
    }
    const auto now = Clock::now();
    if (named == Clock::time_point{} && run.out.find(name_line) != std::string::npos) named = now;
    if (!optimized && run.out.find(optimizing) != std::string::npos) {
      optimized = true;
      run.seconds_to_optimizer = std::chrono::duration<double>(now - named).count();
    }
    if (!rang && run.out.find('\a') != std::string::npos) {
      rang = true;
      run.seconds_to_bell = std::chrono::duration<double>(now - named).count();
      if (interrupt.delay.count() < 0 && write(master, "x", 1) != 1) break;
    }
    if (!sent && interrupt.delay.count() >= 0 && due == Clock::time_point{} &&
        run.out.find(interrupt.after) != std::string::npos)
      due = now + interrupt.delay;
    if (!sent && due != Clock::time_point{} && now >= due) {
      kill(pid, interrupt.signal_number);
      sent = true;
    }
    ended = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  // What the child wrote last, then the terminal's mode as it left it.
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    char buffer[4096];
    if (poll(&p, 1, 0) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.out.append(buffer, static_cast<size_t>(n));
  }
  // As `stty -g` would compare them: every flag and the read settings.
  termios mode{};
  run.terminal_normal = tcgetattr(master, &mode) == 0 && mode.c_iflag == initial.c_iflag &&
                        mode.c_oflag == initial.c_oflag && mode.c_cflag == initial.c_cflag &&
                        mode.c_lflag == initial.c_lflag && mode.c_cc[VMIN] == initial.c_cc[VMIN] &&
                        mode.c_cc[VTIME] == initial.c_cc[VTIME];
  close(master);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

std::set<std::string> folder_names(const std::string& path) {
  std::set<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.insert(e->d_name);
    closedir(d);
  }
  return names;
}

bool same_row(const test::PngImage& a, const test::PngImage& b, int y) {
  const size_t n = static_cast<size_t>(a.width * a.channels);
  return std::equal(a.pixels.begin() + static_cast<long>(y * n), a.pixels.begin() + static_cast<long>((y + 1) * n),
                    b.pixels.begin() + static_cast<long>(y * n));
}

// The files of an interrupted run against those of the whole run: each page
// shows the whole run's first rows as the whole run drew them and is blank
// below; the decoded picture is written only when it was decoded whole, and
// then it is the whole run's. Returns the rows drawn (the picture fills the
// screen), or -1 when the display was never set up.
int expect_drawn_so_far(const test::TempDir& dir, const std::string& whole_prefix, const std::string& what) {
  const std::string cut = dir.file("cut");
  if (!test::file_exists(cut + "-0.png")) {
    // The display was never set up: the prescan was cut short.
    EXPECT_FALSE(test::file_exists(cut + "-1.png")) << what;
    EXPECT_FALSE(test::file_exists(cut + "-screen.png")) << what;
    EXPECT_FALSE(test::file_exists(cut + "-decoded.png")) << what;
    return -1;
  }
  int rows = 400;
  for (int page = 0; page < 2; ++page) {
    const test::PngImage whole = test::read_png(whole_prefix + "-" + std::to_string(page) + ".png");
    const test::PngImage shown = test::read_png(cut + "-" + std::to_string(page) + ".png");
    EXPECT_EQ(shown.width, 640) << what;
    EXPECT_EQ(shown.height, 400) << what;
    if (shown.height != 400) continue;
    int y = 0;
    while (y < 400 && same_row(shown, whole, y)) ++y;
    EXPECT_TRUE(y % 16 == 0 || y == 400) << what << ": page " << page << " drawn to row " << y;
    rows = std::min(rows, y);
    for (; y < 400; ++y) {
      const auto row = shown.pixels.begin() + y * 640;
      if (!std::all_of(row, row + 640, [](uint8_t v) { return v == 0; })) {
        ADD_FAILURE() << what << ": page " << page << " row " << y << " neither as drawn nor blank";
        break;
      }
    }
  }
  if (test::file_exists(cut + "-decoded.png")) {
    const test::PngImage whole_decoded = test::read_png(whole_prefix + "-decoded.png");
    const test::PngImage decoded = test::read_png(cut + "-decoded.png");
    EXPECT_EQ(decoded.height, whole_decoded.height) << what << ": a decoded picture cut short was written";
    EXPECT_TRUE(decoded.pixels == whole_decoded.pixels) << what << ": decoded picture differs";
  }
  EXPECT_EQ(test::read_png(cut + "-screen.png").width, 640) << what;
  return rows;
}

// A picture that fills the screen, so that every decoded row is shown.
std::vector<uint8_t> screen_picture() {
  test::JpegRecipe recipe;
  recipe.width = 640;
  recipe.height = 400;
  recipe.quality = 95;
  return test::make_jpeg(recipe);
}

// As high as the screen too, but wide, grainy and at the highest quality, so
// that the prescan and the drawing each last many times the moments' 2 ms
// floor and moments fall within both.
std::vector<uint8_t> slow_screen_picture() {
  test::JpegRecipe recipe;
  recipe.width = 4000;
  recipe.height = 400;
  recipe.quality = 100;
  recipe.pixel = test::grainy_pixel;
  return test::make_jpeg(recipe);
}

std::vector<std::string> outputs(const test::TempDir& dir, const std::string& prefix) {
  return {"--pages=" + dir.file(prefix), "--screen=" + dir.file(prefix + "-screen.png"),
          "--decoded=" + dir.file(prefix + "-decoded.png")};
}

TEST(InterruptRandom, CtrlCWhileDecodingOrPrescanning) {
  test::TempDir dir;
  const std::string picture = dir.write("big.jpg", slow_screen_picture());
  // A grey ramp: the pages then show what was drawn, unlike a palette of one
  // colour, which draws only entry 0.
  std::vector<uint8_t> ramp;
  for (uint8_t i = 0; i < 16; ++i) ramp.insert(ramp.end(), {i, i, i});
  dir.write("big.rgb", ramp);
  std::mt19937 random(4);
  const struct {
    const char* mode;
    bool prescan;  // colour without a palette file
  } modes[] = {{"-m0", true}, {"-m1", false}, {"-p0", false}};
  for (const auto& [mode, prescan] : modes) {
    // The bell of the key wait marks the end of the drawing.
    std::vector<std::string> args = outputs(dir, "whole");
    args.insert(args.begin(), mode);
    args.push_back(picture);
    const PtyRun whole = run_on_pty(args, {});
    ASSERT_EQ(whole.exit_code, 0) << mode << "\n" << whole.out;
    ASSERT_TRUE(test::file_exists(dir.file("whole-decoded.png"))) << mode;
    const auto span = std::chrono::microseconds(static_cast<long>(whole.seconds_to_bell * 1.1e6) + 1000);
    // With a prescan, a third of the moments fall within it: after the 2 ms
    // below and before the optimiser's message.
    const auto within_prescan =
        std::chrono::microseconds(std::max(static_cast<long>(whole.seconds_to_optimizer * 1e6) - 2000, 1L));
    int before_display = 0, part_drawn = 0;
    for (int k = 0; k < 12; ++k) {
      const auto range = prescan && k % 3 == 0 ? within_prescan : span;
      for (const std::string& f : folder_names(dir.path()))
        if (f.rfind("cut", 0) == 0) unlink(dir.file(f).c_str());
      std::vector<std::string> cut_args = outputs(dir, "cut");
      cut_args.insert(cut_args.begin(), mode);
      cut_args.push_back(picture);
      // Not before the handler is in place: 2 ms after the file-name line.
      const std::chrono::microseconds delay(2000 + static_cast<long>(random() % static_cast<unsigned long>(range.count())));
      const PtyRun cut = run_on_pty(cut_args, {test::sjis("ファイル名 = "), delay});
      const std::string what = std::string(mode) + ", Ctrl-C after " + std::to_string(delay.count()) + " us";
      EXPECT_EQ(cut.exit_code, 0) << what << "\n" << cut.out;
      EXPECT_TRUE(cut.terminal_normal) << what;
      const int rows = expect_drawn_so_far(dir, dir.file("whole"), what);
      if (rows < 0) ++before_display;
      else if (rows < 400) ++part_drawn;
      for (const std::string& f : folder_names(dir.path()))
        EXPECT_EQ(f.find(".tmp"), std::string::npos) << what << ": left " << f;
    }
    // Some moments cut the drawing short, and some the prescan where there
    // is one; the rest came after the drawing.
    EXPECT_GT(part_drawn, 0) << mode << ": no Ctrl-C while the picture was drawn";
    if (prescan) {
      EXPECT_GT(before_display, 0) << mode << ": no Ctrl-C within the prescan's " << whole.seconds_to_optimizer * 1e3
                                   << " ms";
    }
  }
}

// A tall picture, whose displaying pass decodes on a second thread: Ctrl-C
// at any moment ends the run at once and cleanly, with the worker stopped
// (a run that hung on it would reach the time limit), and a decoded picture
// that is written is the whole one.
TEST(InterruptRandom, CtrlCWhileTheSecondThreadDecodes) {
  test::TempDir dir;
  const std::string picture = dir.write("tall.jpg", test::grainy_jpeg(600, 3000, 3, {2, 2}, 0));
  std::mt19937 random(7);
  std::vector<std::string> args = outputs(dir, "whole");
  args.insert(args.begin(), {"--threads=2", "-m1"});
  args.push_back(picture);
  const PtyRun whole = run_on_pty(args, {});
  ASSERT_EQ(whole.exit_code, 0) << whole.out;
  const auto span = std::chrono::microseconds(static_cast<long>(whole.seconds_to_bell * 1.1e6) + 1000);
  for (int k = 0; k < 8; ++k) {
    for (const std::string& f : folder_names(dir.path()))
      if (f.rfind("cut", 0) == 0) unlink(dir.file(f).c_str());
    std::vector<std::string> cut_args = outputs(dir, "cut");
    cut_args.insert(cut_args.begin(), {"--threads=2", "-m1"});
    cut_args.push_back(picture);
    const std::chrono::microseconds delay(2000 + static_cast<long>(random() % static_cast<unsigned long>(span.count())));
    const PtyRun cut = run_on_pty(cut_args, {test::sjis("ファイル名 = "), delay});
    const std::string what = "Ctrl-C after " + std::to_string(delay.count()) + " us";
    EXPECT_EQ(cut.exit_code, 0) << what << "\n" << cut.out;
    EXPECT_TRUE(cut.terminal_normal) << what;
    // A decoded picture that was written is the whole one.
    if (test::file_exists(dir.file("cut-decoded.png"))) {
      EXPECT_EQ(test::read_file(dir.file("cut-decoded.png")), test::read_file(dir.file("whole-decoded.png"))) << what;
    }
    for (const std::string& f : folder_names(dir.path()))
      EXPECT_EQ(f.find(".tmp"), std::string::npos) << what << ": left " << f;
  }
}

TEST(InterruptRandom, CtrlCDuringTheKeyWaitOnATerminal) {
  test::TempDir dir;
  const std::string picture = dir.write("big.jpg", screen_picture());
  std::mt19937 random(5);
  for (int k = 0; k < 6; ++k) {
    std::vector<std::string> args = outputs(dir, "cut");
    args.insert(args.begin(), "-m1");
    args.push_back(picture);
    const std::chrono::microseconds delay(static_cast<long>(random() % 50000));
    const PtyRun cut = run_on_pty(args, {"\a", delay});
    const std::string what = "Ctrl-C " + std::to_string(delay.count()) + " us into the key wait";
    EXPECT_EQ(cut.exit_code, 0) << what;
    EXPECT_TRUE(cut.terminal_normal) << what;
    // Everything was drawn before the key wait.
    EXPECT_EQ(test::read_png(dir.file("cut-decoded.png")).height, 400) << what;
    EXPECT_EQ(test::read_png(dir.file("cut-0.png")).height, 400) << what;
    EXPECT_EQ(test::read_png(dir.file("cut-screen.png")).height, 400) << what;
  }
}

// Whether the process holds a file in the folder that has no name there yet:
// the output it is writing, made unnamed until it is whole.
bool writes_into(pid_t pid, const std::string& folder) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  DIR* d = opendir(fds.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    char target[4096];
    const ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target - 1);
    if (n <= 0) continue;
    const std::string link(target, static_cast<size_t>(n));
    const bool unnamed = link.find("(deleted)") != std::string::npos || link.find("/.taviren-") != std::string::npos;
    if (link.rfind(folder + "/", 0) == 0 && unnamed) found = true;
  }
  closedir(d);
  return found;
}

// A large --decoded picture takes a while to write after the run: Ctrl-C
// while it is written stops the writing at once, no file is left, and the
// exit code stays 0. The signal goes when the output file is open, so the
// machine's load cannot move it before or after the writing.
TEST(InterruptRandom, CtrlCStopsTheWritingOfALargePictureAtOnce) {
  test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 3000;
  recipe.height = 2000;
  recipe.quality = 95;
  recipe.pixel = test::grainy_pixel;
  const std::string picture = dir.write("large.jpg", test::make_jpeg(recipe));
  const std::vector<std::string> args = {"--display=none", "-i0", "-m1", "--decoded=" + dir.file("d.png"), picture};
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    test::exec_taviren(args);
  }
  int status = 0;
  bool sent = false;
  Clock::time_point sent_at{};
  while (waitpid(pid, &status, WNOHANG) != pid) {
    if (!sent && writes_into(pid, dir.path())) {
      kill(pid, SIGINT);
      sent = true;
      sent_at = Clock::now();
    }
    usleep(200);
  }
  ASSERT_TRUE(sent) << "the run ended before its output was seen open";
  const double after_signal = std::chrono::duration<double>(Clock::now() - sent_at).count();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(test::file_exists(dir.file("d.png")));
  EXPECT_LT(after_signal, 0.5);
  EXPECT_EQ(folder_names(dir.path()), (std::set<std::string>{"large.jpg"}));
}

// A picture read from a FIFO whose writer stalls half-way: the read waits,
// and Ctrl-C still ends the run at once, with exit code 0.
TEST(InterruptRandom, CtrlCWhileTheFileWaitsOnAPipe) {
  test::TempDir dir;
  const std::vector<uint8_t> jpeg = screen_picture();
  const std::string fifo = dir.file("slow.jpg");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t writer = fork();
  if (writer == 0) {
    const int fd = open(fifo.c_str(), O_WRONLY);
    if (write(fd, jpeg.data(), jpeg.size() / 2) < 0) _exit(1);
    sleep(20);
    _exit(0);
  }
  const pid_t viewer = fork();
  if (viewer == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    test::exec_taviren({"--display=none", "-i0", "-m1", fifo});
  }
  usleep(300000);
  kill(viewer, SIGINT);
  const auto sent = Clock::now();
  int status = 0;
  bool ended = false;
  while (!(ended = waitpid(viewer, &status, WNOHANG) == viewer) && Clock::now() - sent < std::chrono::seconds(5))
    usleep(1000);
  const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
  if (!ended) {
    kill(viewer, SIGKILL);
    waitpid(viewer, &status, 0);
  }
  kill(writer, SIGKILL);
  waitpid(writer, nullptr, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LT(seconds, 0.5);
}

// SIGTERM and SIGHUP at random moments, while decoding and in the key wait:
// the run ends cleanly (terminal back to normal, no file written, nothing
// left in the folder), then the process ends by that very signal.
TEST(InterruptRandom, TermAndHangUpEndTheProcessByTheSignalCleanly) {
  test::TempDir dir;
  const std::string picture = dir.write("big.jpg", slow_screen_picture());
  std::mt19937 random(6);
  const std::set<std::string> before = folder_names(dir.path());
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    for (int k = 0; k < 6; ++k) {
      std::vector<std::string> args = outputs(dir, "cut");
      args.insert(args.begin(), "-m1");
      args.push_back(picture);
      // Half of them within the drawing, half within the key wait.
      const bool in_wait = k % 2 == 1;
      const std::chrono::microseconds delay(2000 + static_cast<long>(random() % (in_wait ? 40000 : 30000)));
      const PtyRun cut = run_on_pty(args, {in_wait ? "\a" : test::sjis("ファイル名 = "), delay, signal_number});
      const std::string what = std::string(strsignal(signal_number)) + (in_wait ? " in the key wait" : " while drawing") +
                               " after " + std::to_string(delay.count()) + " us";
      EXPECT_EQ(cut.exit_code, 128 + signal_number) << what << "\n" << cut.out;
      EXPECT_TRUE(cut.terminal_normal) << what;
      EXPECT_EQ(folder_names(dir.path()), before) << what;
    }
  }
}

// SIGTERM while the terminal view draws the screen as kitty graphics, just
// after the bell: the sequence that was begun is always ended before the
// process ends, and the terminal's mode is back.
TEST(InterruptRandom, TermDuringTheTerminalViewEndsItsSequence) {
  test::TempDir dir;
  const std::string picture = dir.write("small.jpg", screen_picture());
  const char* saved = std::getenv("TERM");
  const std::string saved_term = saved != nullptr ? saved : "";
  setenv("TERM", "xterm-kitty", 1);
  std::mt19937 random(8);
  size_t sequences = 0;
  for (int k = 0; k < 6; ++k) {
    const std::chrono::microseconds delay(static_cast<long>(random() % 20000));
    const PtyRun cut = run_on_pty({"--display=terminal", "-m1", picture}, {"\a", delay, SIGTERM});
    const std::string what = "SIGTERM " + std::to_string(delay.count()) + " us after the bell";
    EXPECT_EQ(cut.exit_code, 128 + SIGTERM) << what;
    EXPECT_TRUE(cut.terminal_normal) << what;
    // Every kitty graphics command (ESC _ G ... ESC \) that began ended.
    size_t begun = 0, ended = 0;
    for (size_t at = cut.out.find("\x1b_G"); at != std::string::npos; at = cut.out.find("\x1b_G", at + 1)) ++begun;
    for (size_t at = cut.out.find("\x1b\\"); at != std::string::npos; at = cut.out.find("\x1b\\", at + 1)) ++ended;
    EXPECT_EQ(begun, ended) << what;
    sequences += begun;
  }
  EXPECT_GT(sequences, 0u) << "no run drew kitty graphics";
  if (saved != nullptr) setenv("TERM", saved_term.c_str(), 1);
  else unsetenv("TERM");
}

// Ctrl-Z in the key wait: stopped, the terminal is as it was before the
// wait; continued, the wait is raw again and a key ends it. The viewer runs
// in a process group of its own under a parent that stands for the shell,
// since the kernel drops stop signals to a group without one.
TEST(InterruptRandom, SuspendPutsTheTerminalBackAndContinueTakesItAgain) {
  test::TempDir dir;
  const std::string picture = dir.write("small.jpg", screen_picture());
  int report[2];
  ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
  int master = -1;
  const pid_t shell = forkpty(&master, nullptr, nullptr, nullptr);
  if (shell == 0) {
    const pid_t viewer = fork();
    if (viewer == 0) {
      setpgid(0, 0);
      test::exec_taviren({"--display=none", "-m1", picture});
    }
    setpgid(viewer, viewer);
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(STDIN_FILENO, viewer);
    if (write(report[1], &viewer, sizeof viewer) != sizeof viewer) _exit(90);
    for (;;) {
      int st = 0;
      if (waitpid(viewer, &st, WUNTRACED) != viewer) _exit(91);
      if (WIFSTOPPED(st)) {
        if (write(report[1], "S", 1) != 1) _exit(92);
        continue;
      }
      _exit(WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st));
    }
  }
  close(report[1]);
  pid_t viewer = -1;
  ASSERT_EQ(read(report[0], &viewer, sizeof viewer), static_cast<ssize_t>(sizeof viewer));
  std::string out;
  const auto read_some = [&](int ms) {
    pollfd p = {master, POLLIN, 0};
    char buffer[4096];
    while (poll(&p, 1, ms) > 0) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;
      out.append(buffer, static_cast<size_t>(n));
      ms = 0;
    }
  };
  const auto raw = [&] {
    termios mode{};
    return tcgetattr(master, &mode) == 0 && (mode.c_lflag & (ICANON | ECHO)) == 0;
  };
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (out.find('\a') == std::string::npos && Clock::now() < deadline) read_some(10);
  ASSERT_NE(out.find('\a'), std::string::npos) << "no key wait";
  // The bell comes just before the wait puts the terminal in raw mode.
  while (!raw() && Clock::now() < deadline) read_some(5);
  ASSERT_TRUE(raw()) << "the key wait is not raw";
  kill(viewer, SIGTSTP);
  pollfd stopped = {report[0], POLLIN, 0};
  char mark = 0;
  ASSERT_TRUE(poll(&stopped, 1, 5000) > 0 && read(report[0], &mark, 1) == 1 && mark == 'S') << "did not stop";
  EXPECT_FALSE(raw()) << "stopped with the terminal raw";
  kill(viewer, SIGCONT);
  while (!raw() && Clock::now() < deadline) read_some(5);
  EXPECT_TRUE(raw()) << "continued without raw mode";
  ASSERT_EQ(write(master, "x", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(shell, &status, 0), shell);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_FALSE(raw());
  close(report[0]);
  close(master);
}

// A file that cannot be written: its message, exit code 3, and the folder
// as it was (no temporary file, no half file).
TEST(InterruptRandom, FilesThatCannotBeWrittenLeaveNothingBehind) {
  test::TempDir dir;
  const std::string picture = dir.write("p.jpg", screen_picture());
  dir.write("plain", std::string("a regular file"));
  mkdir(dir.file("p.rgb").c_str(), 0755);  // -f1 cannot replace a folder
  mkdir(dir.file("taken-0.png").c_str(), 0755);  // nor can a PNG
  mkdir(dir.file("taken-1.png").c_str(), 0755);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-m1", "-f1"}, test::sjis("パレットファイルをオープンできません。\n")},
      {{"-m1", "--pages=" + dir.file("missing/p")}, "cannot write " + dir.file("missing/p-0.png")},
      {{"-m1", "--pages=" + dir.file("taken")}, "cannot write " + dir.file("taken-0.png")},
      {{"-m1", "--screen=" + dir.file("plain/s.png")}, "cannot write " + dir.file("plain/s.png")},
      {{"-m1", "--decoded=" + dir.file("missing/d.png")}, "cannot write " + dir.file("missing/d.png")},
      {{"-m0", "--pages=" + dir.file("plain/p")}, "cannot write " + dir.file("plain/p-1.png")},
  };
  const std::set<std::string> before = folder_names(dir.path());
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "-i0");
    args.push_back(picture);
    const test::RunResult r = test::run_taviren(args);
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    EXPECT_EQ(r.exit_code, 3) << what << "\n" << r.out << r.err;
    // The viewer's own message on standard output; the port's, with the
    // reason, on standard error.
    EXPECT_NE((r.out + r.err).find(c.message), std::string::npos) << what << "\n" << r.out << r.err;
    EXPECT_EQ(folder_names(dir.path()), before) << what;
    EXPECT_TRUE(folder_names(dir.file("p.rgb")).empty()) << what;
    EXPECT_TRUE(folder_names(dir.file("taken-0.png")).empty()) << what;
  }
}

}  // namespace
}  // namespace taviren
