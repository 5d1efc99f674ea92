// The terminal asked what it can show: its answers read (and everything else
// skipped), the view chosen from them, and the whole exchange on a pty that
// plays an xterm with sixel, a kitty, and a terminal that answers nothing.
#include "host/terminal_probe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "host/terminal_view.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using host::TerminalAnswers;
using host::ViewProtocol;

const char kXtermSixel[] = "\033[?2;0;1000;1000S\033[6;20;10t\033[?63;1;2;4;6;9;15;22c";
const char kKitty[] = "\033_Gi=31;OK\033\\\033[6;20;10t\033[?62;c";

TEST(TerminalProbe, AnswersAreReadAmongOtherBytes) {
  const TerminalAnswers xterm = host::parse_answers(std::string("ab") + kXtermSixel + "cd");
  EXPECT_TRUE(xterm.attributes_seen);
  EXPECT_TRUE(xterm.sixel);
  EXPECT_FALSE(xterm.kitty);
  EXPECT_EQ(xterm.sixel_max_width, 1000);
  EXPECT_EQ(xterm.sixel_max_height, 1000);
  EXPECT_EQ(xterm.cell_width, 10);
  EXPECT_EQ(xterm.cell_height, 20);
  const TerminalAnswers kitty = host::parse_answers(kKitty);
  EXPECT_TRUE(kitty.kitty);
  EXPECT_FALSE(kitty.sixel);
  // An error from XTSMGRAPHICS, a DA1 without 4, a kitty error, a cut answer.
  const TerminalAnswers plain = host::parse_answers("\033[?2;3;0S\033_Gi=31;ENOTSUPPORTED\033\\\033[?1;2c\033[6;2");
  EXPECT_TRUE(plain.attributes_seen);
  EXPECT_FALSE(plain.sixel || plain.kitty);
  EXPECT_EQ(plain.sixel_max_width, 0);
  EXPECT_FALSE(host::parse_answers("\033[?62;4").attributes_seen);  // DA1 not finished yet
  EXPECT_EQ(host::terminal_queries().substr(host::terminal_queries().size() - 3), "\033[c");  // DA1 last
}

TEST(TerminalProbe, ViewChosenFromTheAnswers) {
  const TerminalAnswers xterm = host::parse_answers(kXtermSixel);
  const TerminalAnswers kitty = host::parse_answers(kKitty);
  const TerminalAnswers none;
  struct Case {
    const char* what;
    TerminalAnswers answers;
    bool environment_has_pixels;
    ViewProtocol protocol;
    int columns, rows;  // of the picture
  };
  const Case cases[] = {
      // 200x60 cells of 10x20: 1000 pixels wide at most, so 100 columns.
      {"xterm with sixel", xterm, false, ViewProtocol::sixel, 100, 38},
      // The whole height otherwise: 59 lines of 20 pixels, 4:3 on the glass.
      {"kitty", kitty, false, ViewProtocol::kitty, 157, 59},
      {"silent, environment says pixels", none, true, ViewProtocol::from_environment, 157, 59},
      {"silent", none, false, ViewProtocol::half_blocks, 157, 59},
  };
  for (const Case& c : cases) {
    const host::ViewChoice v = host::choose_view(c.answers, c.environment_has_pixels, 200, 60, 10, 20);
    EXPECT_EQ(v.protocol, c.protocol) << c.what;
    EXPECT_EQ(v.area.columns, c.columns) << c.what;
    EXPECT_EQ(v.area.rows, c.rows) << c.what;
    EXPECT_TRUE(c.protocol != ViewProtocol::sixel || v.area.columns * v.cell_width <= 1000) << c.what;
  }
  // Cells the system does not tell come from the answer.
  const host::ViewChoice told = host::choose_view(xterm, false, 80, 24, 0, 0);
  EXPECT_EQ(told.cell_width, 10);
  EXPECT_EQ(told.cell_height, 20);
}

// The viewer on a pty as its controlling terminal and standard output,
// with -i0 (the view is drawn at the end): the pty answers the queries with
// `answers` (nothing when empty) and everything the viewer wrote is kept.
struct PtyRun {
  std::string written;
  int exit_code = -1;
  double query_to_end_ms = 0;
};

PtyRun run_on_pty(const std::string& jpeg, const std::string& answers) {
  PtyRun r;
  winsize ws = {};
  ws.ws_col = 200;
  ws.ws_row = 60;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("TERM_PROGRAM");
    unsetenv("KITTY_WINDOW_ID");
    test::exec_taviren({"--display=terminal", "-i0", jpeg});
  }
  const std::string queries = host::terminal_queries();
  bool answered = false;
  auto asked = std::chrono::steady_clock::now();
  for (;;) {
    pollfd p = {master, POLLIN, 0};
    if (poll(&p, 1, 10000) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO: the viewer's side closed
    r.written.append(buffer, static_cast<size_t>(n));
    if (!answered && r.written.find(queries) != std::string::npos) {
      answered = true;
      asked = std::chrono::steady_clock::now();
      if (!answers.empty()) {
        EXPECT_EQ(write(master, answers.data(), answers.size()), static_cast<ssize_t>(answers.size()));
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.query_to_end_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
  close(master);
  EXPECT_TRUE(answered) << "the viewer never asked the terminal";
  return r;
}

TEST(TerminalProbe, OnAPtyTheAnswersChooseTheView) {
  const test::TempDir dir;
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  const std::string jpeg = dir.write("p.jpg", test::make_jpeg(recipe));

  const PtyRun sixel = run_on_pty(jpeg, kXtermSixel);
  EXPECT_EQ(sixel.exit_code, 0);
  // The sixel image's raster attributes: within xterm's 1000 x 1000.
  const size_t dcs = sixel.written.find("\033P");
  ASSERT_NE(dcs, std::string::npos) << "no sixel image";
  const size_t raster = sixel.written.find("\"1;1;", dcs);
  ASSERT_NE(raster, std::string::npos);
  int w = 0, h = 0;
  ASSERT_EQ(std::sscanf(sixel.written.c_str() + raster, "\"1;1;%d;%d", &w, &h), 2);
  EXPECT_LE(w, 1000);
  EXPECT_LE(h, 1000);
  EXPECT_GE(w, 900);  // as large as the limit lets it be

  const PtyRun kitty = run_on_pty(jpeg, kKitty);
  EXPECT_EQ(kitty.exit_code, 0);
  EXPECT_NE(kitty.written.find("\033_Ga=T"), std::string::npos) << "no kitty image";

  const PtyRun silent = run_on_pty(jpeg, "");
  EXPECT_EQ(silent.exit_code, 0);
  // Upper or lower half blocks, U+2580 and U+2584.
  EXPECT_TRUE(silent.written.find("\xe2\x96\x80") != std::string::npos ||
              silent.written.find("\xe2\x96\x84") != std::string::npos)
      << "no half blocks";
  EXPECT_EQ(silent.written.find("\033P"), std::string::npos);
  EXPECT_LT(silent.query_to_end_ms, 2000);  // the wait for answers is capped (at 250 ms)
}

}  // namespace
}  // namespace taviren
