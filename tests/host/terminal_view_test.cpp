// The terminal view: the picture's size in cells, and the view under tmux,
// drawn in half blocks at the key wait (or at the end of a -i0 run), with the
// terminal back in its normal mode however the run ended.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "host/terminal_view.h"
#include "support/desktop.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using namespace std::chrono_literals;

TEST(TerminalView, PictureCellsKeepTheMonitorsShapeAndFillTheTerminal) {
  // Cell shapes: not told (taken as 1:2), a 10x20 font, a square 8x8 one, a
  // narrow 6x17 one.
  const int cells[][2] = {{0, 0}, {10, 20}, {8, 8}, {6, 17}};
  for (const auto& cell : cells)
    for (int columns : {1, 2, 20, 80, 100, 132, 300})
      for (int rows : {1, 2, 5, 24, 40, 60, 200}) {
        SCOPED_TRACE(testing::Message() << columns << "x" << rows << " cells of " << cell[0] << "x" << cell[1]);
        const host::CellArea a = host::picture_cells(columns, rows, cell[0], cell[1]);
        const double cw = cell[0] > 0 ? cell[0] : 1, ch = cell[0] > 0 ? cell[1] : 2;
        const int usable_rows = rows > 1 ? rows - 1 : 1;
        EXPECT_GE(a.columns, 1);
        EXPECT_GE(a.rows, 1);
        EXPECT_LE(a.columns, columns);
        EXPECT_LE(a.rows, usable_rows);
        // As large as fits: one side reaches the terminal's.
        EXPECT_TRUE(a.columns == columns || a.rows == usable_rows);
        // 4:3 on the glass, to within a cell where the picture has room.
        if (a.columns >= 8 && a.rows >= 4) {
          const double width = a.columns * cw, height = a.rows * ch;
          EXPECT_NEAR(width / height, 4.0 / 3.0, 4.0 / 3.0 * (cw / width + ch / height));
        }
      }
}

// A tmux server of the test's own, with one session of 100 x 40 cells.
class Tmux {
 public:
  // A socket of its own each time: a server just killed may still hold the
  // last one.
  explicit Tmux(const test::TempDir& dir) : socket_(dir.file("tmux-" + std::to_string(++count) + ".sock")) {}
  ~Tmux() { run({"kill-server"}); }
  test::ToolResult run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), args.begin(), args.end());
    return test::run_tool(argv, test::clean_environment({"TERM=xterm-256color"}));
  }
  bool start(const std::string& command) {
    return run({"new-session", "-d", "-s", "view", "-x", "100", "-y", "40", command}).exit_code == 0;
  }
  std::string screen() { return run({"capture-pane", "-p", "-t", "view"}).out; }
  std::string pane_tty() {
    std::string tty = run({"display-message", "-p", "-t", "view", "#{pane_tty}"}).out;
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return tty;
  }

 private:
  static inline int count = 0;
  std::string socket_;
};

// Lines of the screen made of half blocks only, and the longest of them.
struct HalfBlocks {
  int lines = 0;
  int longest = 0;
};
HalfBlocks half_blocks(const std::string& screen) {
  HalfBlocks h;
  std::istringstream in(screen);
  std::string line;
  while (std::getline(in, line)) {
    int n = 0;
    size_t i = 0;
    // U+2580 upper half block and U+2584 lower half block, in UTF-8.
    while (i + 3 <= line.size() && line.compare(i, 2, "\xE2\x96") == 0 && (line[i + 2] == '\x80' || line[i + 2] == '\x84')) {
      ++n;
      i += 3;
    }
    if (n > 0 && i == line.size()) {
      ++h.lines;
      h.longest = std::max(h.longest, n);
    }
  }
  return h;
}

bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

bool raw_without_echo(const std::string& stty) {
  return stty.find("-icanon") != std::string::npos && stty.find("-echo ") != std::string::npos;
}
bool normal_mode(const std::string& stty) {
  return stty.find(" icanon") != std::string::npos && stty.find(" echo ") != std::string::npos;
}

class TerminalUnderTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!test::have_program("tmux")) GTEST_SKIP() << "tmux cannot start here (is the tmux package installed?)";
    const std::vector<uint8_t> jpeg = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg");
    // -p0 with a palette beside the picture: the picture is drawn in colour
    // whatever palette routines exist.
    std::vector<uint8_t> palette(48);
    for (size_t i = 0; i < 48; ++i) palette[i] = static_cast<uint8_t>((i * 7) % 16);
    dir.write("evening.rgb", palette);
    picture = dir.write("evening.jpg", jpeg);
  }
  // The shell line that runs the viewer in the pane and keeps what the test
  // checks afterwards: its exit code and the terminal's mode. The mode file
  // appears whole (renamed into place), since its appearing is what tells
  // the test that the run is over.
  std::string command(const std::string& options) {
    return "cd '" + dir.path() + "' && '" + TAVIREN_BINARY + "' " + options +
           " evening.jpg; echo $? > exit-code; stty -a > mode.part; mv mode.part mode; sleep 60";
  }
  std::string exit_code() { return test::file_exists(dir.file("mode")) ? read_text("exit-code") : ""; }
  std::string read_text(const std::string& name) {
    const std::vector<uint8_t> bytes = test::read_file(dir.file(name));
    return std::string(bytes.begin(), bytes.end());
  }

  test::TempDir dir;
  std::string picture;
};

TEST_F(TerminalUnderTmux, KeyWaitShowsThePictureInHalfBlocksAndRestoresTheMode) {
  for (const char* key : {"x", "C-c"}) {
    SCOPED_TRACE(key);
    std::remove(dir.file("mode").c_str());
    Tmux tmux(dir);
    ASSERT_TRUE(tmux.start(command("-p0"))) << "tmux cannot start a session";
    // 100 x 40 cells of 1:2: the picture is 100 x 38 cells.
    ASSERT_TRUE(wait_for([&] { return half_blocks(tmux.screen()).lines >= 38; }, 20s)) << tmux.screen();
    EXPECT_EQ(half_blocks(tmux.screen()).longest, 100);
    // The picture comes first, then the wait puts the terminal in raw mode.
    const std::string tty = tmux.pane_tty();
    std::string mode;
    EXPECT_TRUE(wait_for(
        [&] {
          mode = test::run_tool({"stty", "-a", "-F", tty}, test::clean_environment()).out;
          return raw_without_echo(mode);
        },
        5s))
        << mode;
    EXPECT_EQ(exit_code(), "") << "the run ended without a key";

    tmux.run({"send-keys", "-t", "view", key});
    ASSERT_TRUE(wait_for([&] { return !exit_code().empty(); }, 10s));
    EXPECT_EQ(exit_code(), "0\n");
    EXPECT_TRUE(normal_mode(read_text("mode"))) << read_text("mode");
  }
}

// A slideshow paged with the terminal's arrow keys, which reach the viewer
// as escape sequences: each is one key. The messages go to a file, so the
// keys are the only thing the pane is for; the terminal's mode is back
// afterwards.
TEST_F(TerminalUnderTmux, SlideshowPagesWithTheArrowKeys) {
  dir.write("second.jpg", test::read_file(picture));
  dir.write("second.rgb", test::read_file(dir.file("evening.rgb")));
  Tmux tmux(dir);
  ASSERT_TRUE(tmux.start("cd '" + dir.path() + "' && '" + TAVIREN_BINARY +
                         "' --display=none --slideshow -p0 evening.jpg second.jpg > out.txt; echo $? > exit-code; "
                         "stty -a > mode.part; mv mode.part mode; sleep 60"));
  const auto bells = [&] {
    const std::string out = test::file_exists(dir.file("out.txt")) ? read_text("out.txt") : "";
    return std::count(out.begin(), out.end(), '\a');
  };
  const auto key_after = [&](long bell, const char* key) {
    ASSERT_TRUE(wait_for([&] { return bells() >= bell; }, 20s)) << read_text("out.txt");
    std::this_thread::sleep_for(200ms);  // the wait has taken the terminal
    tmux.run({"send-keys", "-t", "view", key});
  };
  key_after(1, "Right");
  key_after(2, "Left");
  key_after(3, "x");  // no key of the show: nothing happens
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(bells(), 3);
  tmux.run({"send-keys", "-t", "view", "Escape"});
  ASSERT_TRUE(wait_for([&] { return !exit_code().empty(); }, 10s));
  EXPECT_EQ(exit_code(), "0\n");  // quit before the last file
  const std::string out = read_text("out.txt");
  const size_t first = out.find("evening.jpg"), second = out.find("second.jpg"), again = out.rfind("evening.jpg");
  EXPECT_TRUE(first < second && second < again) << out;
  EXPECT_TRUE(normal_mode(read_text("mode"))) << read_text("mode");
}

TEST_F(TerminalUnderTmux, PictureLeftOnTheScreenByMinusI0IsDrawnAtTheEnd) {
  Tmux tmux(dir);
  ASSERT_TRUE(tmux.start(command("-p0 -i0")));
  ASSERT_TRUE(wait_for([&] { return !exit_code().empty(); }, 20s));
  EXPECT_EQ(exit_code(), "0\n");
  EXPECT_GE(half_blocks(tmux.screen()).lines, 30) << tmux.screen();
}

}  // namespace
}  // namespace taviren
