// The window under a private X server: it shows the screen in the monitor's
// shape, flips the pages frame by frame (or shows their mean with --blend),
// takes keys as the console's, and a close or Ctrl-C in it is a break.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "support/desktop.h"
#include "support/screen_images.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using namespace std::chrono_literals;

// The sample picture with a palette of 16 colours beside it (-p0), so that
// the picture is drawn with mixed pairs whatever palette routines exist.
std::string sample_with_palette(const test::TempDir& dir) {
  const std::vector<uint8_t> jpeg = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg");
  const std::vector<uint8_t> palette = {0, 0, 0,   15, 15, 15, 15, 0,  0,  0,  15, 0, 0,  0,  15, 15,
                                        15, 0,  0,  15, 15, 15, 0,  15, 8,  8,  8,  4, 4,  4,  12, 12,
                                        12, 8,  4,  0,  12, 6,  2,  2,  4,  10, 6,  8, 12, 14, 10, 6};
  dir.write("evening.rgb", palette);
  return dir.write("evening.jpg", jpeg);
}

class Window : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    signal(SIGPIPE, SIG_IGN);  // a viewer that ended closes the fifo early
    server = std::make_unique<test::Xvfb>(1024, 768);
  }
  static void TearDownTestSuite() { server.reset(); }

  void SetUp() override {
    if (!server->started()) GTEST_SKIP() << "Xvfb cannot start here (is the xvfb package installed?)";
    x = std::make_unique<test::XClient>(server->display());
    if (!x->ok()) GTEST_SKIP() << "no X client library (libX11) to look at the window";
    if (!test::have_program("xdotool")) GTEST_SKIP() << "xdotool is not installed to type in the window";
  }

  // Sends a key to the window as a user's typing would reach it.
  void key(unsigned long window, const std::string& name) {
    const test::ToolResult r = test::run_tool(
        {"xdotool", "key", "--window", std::to_string(window), name}, test::clean_environment({"DISPLAY=" + server->display()}));
    ASSERT_EQ(r.exit_code, 0) << "xdotool cannot send keys";
  }

  static std::unique_ptr<test::Xvfb> server;
  std::unique_ptr<test::XClient> x;
  test::TempDir dir;
};

std::unique_ptr<test::Xvfb> Window::server;

// A capture's identity, to keep many frames without their pixels.
uint64_t fingerprint(const test::Capture& c) {
  uint64_t h = 1469598103934665603u ^ static_cast<uint64_t>(c.width) << 32 ^ static_cast<uint64_t>(c.height);
  for (uint8_t b : c.rgb) h = (h ^ b) * 1099511628211u;
  return h;
}

// Once the picture is drawn the window settles on it within a frame or two
// (longer on a busy machine, where the window may stay black for a while
// before its first frame): the first of five equal captures in a row that
// are not of one colour.
bool settled_capture(test::XClient& x, unsigned long window, test::Capture& out) {
  const auto deadline = std::chrono::steady_clock::now() + 15s;
  test::Capture last;
  for (int same = 0; same < 4 && std::chrono::steady_clock::now() < deadline;) {
    test::Capture c;
    if (!x.capture(window, c)) return false;
    // Every pixel as the one before it: one colour.
    const bool blank = c.rgb.size() < 3 || std::equal(c.rgb.begin() + 3, c.rgb.end(), c.rgb.begin());
    same = !blank && c.rgb == last.rgb ? same + 1 : 0;
    last = std::move(c);
    std::this_thread::sleep_for(30ms);
  }
  out = std::move(last);
  return true;
}

TEST_F(Window, ShowsTheScreenInTheMonitorsShapeUntilAKey) {
  const std::string jpeg = sample_with_palette(dir);
  test::BackgroundViewer viewer({"-p0", "--blend", "--screen=" + dir.file("screen.png"), jpeg},
                                server->viewer_environment());
  const unsigned long window = x->find_window("taviren: " + jpeg, 20000);
  ASSERT_NE(window, 0u) << "no window titled after the file";
  EXPECT_EQ(x->name_of(window), "taviren: " + jpeg);
  ASSERT_TRUE(viewer.wait_for_output("\a", 20000));
  test::Capture shot;
  ASSERT_TRUE(settled_capture(*x, window, shot));
  EXPECT_TRUE(viewer.running()) << "the picture stays until a key";
  key(window, "space");
  EXPECT_EQ(viewer.wait_exit(10000), 0);

  // 640 x 480: each of the 400 lines 1.2 pixels tall. Blocks of 8 x 10
  // screen pixels are 8 x 12 window pixels; the filtering of the scaling
  // moves block averages by a few levels where blocks meet sharp edges.
  EXPECT_EQ(shot.width, 640);
  EXPECT_EQ(shot.height, 480);
  const test::Capture screen = test::read_png_rgb(dir.file("screen.png"));
  ASSERT_EQ(screen.width, 640);
  EXPECT_LE(test::block_difference(screen, 8, 10, shot), 8);
}

// Started from a launcher, standard input is closed: while the window is
// shown, only its keys end the wait.
TEST_F(Window, ALaunchersClosedInputDoesNotEndTheWait) {
  const std::string jpeg = sample_with_palette(dir);
  test::BackgroundViewer viewer({"-p0", jpeg}, server->viewer_environment());
  viewer.end_input();
  const unsigned long window = x->find_window("taviren: " + jpeg, 20000);
  ASSERT_NE(window, 0u) << "no window titled after the file";
  ASSERT_TRUE(viewer.wait_for_output("\a", 20000));
  std::this_thread::sleep_for(1s);
  EXPECT_TRUE(viewer.running()) << "the end of input ended the wait";
  key(window, "space");
  EXPECT_EQ(viewer.wait_exit(10000), 0);
}

// F11 and Alt+Enter switch fullscreen on and off and are not the key that
// ends the wait.
TEST_F(Window, FullscreenKeysToggleWithoutEndingTheWait) {
  const std::string jpeg = sample_with_palette(dir);
  test::BackgroundViewer viewer({"-p0", jpeg}, server->viewer_environment());
  const unsigned long window = x->find_window("taviren: " + jpeg, 20000);
  ASSERT_NE(window, 0u) << "no window titled after the file";
  ASSERT_TRUE(viewer.wait_for_output("\a", 20000));
  test::Capture before;
  ASSERT_TRUE(settled_capture(*x, window, before));
  key(window, "F11");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(viewer.running()) << "F11 ended the wait";
  test::Capture full;
  ASSERT_TRUE(x->capture(window, full));
  key(window, "alt+Return");
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(viewer.running()) << "Alt+Enter ended the wait";
  test::Capture back;
  ASSERT_TRUE(x->capture(window, back));
  // Where the server can make a window fullscreen, the screen's size.
  if (full.width != before.width) {
    EXPECT_EQ(full.width, 1024);
    EXPECT_EQ(full.height, 768);
    EXPECT_EQ(back.width, before.width);
  }
  key(window, "space");
  EXPECT_EQ(viewer.wait_exit(10000), 0);
}

// F12 saves the screen as the eye sees it beside the picture, never over a
// file: NAME-screen.png, then NAME-screen-1.png.
TEST_F(Window, F12SavesTheScreenBesideThePicture) {
  const std::string jpeg = sample_with_palette(dir);
  const std::string stem = jpeg.substr(0, jpeg.rfind('.'));
  test::BackgroundViewer viewer({"-p0", "--screen=" + dir.file("asked.png"), jpeg}, server->viewer_environment());
  const unsigned long window = x->find_window("taviren: " + jpeg, 20000);
  ASSERT_NE(window, 0u) << "no window titled after the file";
  ASSERT_TRUE(viewer.wait_for_output("\a", 20000));
  const auto appears = [](const std::string& name) {
    for (int i = 0; i < 200 && !test::file_exists(name); ++i) std::this_thread::sleep_for(25ms);
    return test::file_exists(name);
  };
  key(window, "F12");
  ASSERT_TRUE(appears(stem + "-screen.png"));
  key(window, "F12");
  ASSERT_TRUE(appears(stem + "-screen-1.png"));
  EXPECT_TRUE(viewer.running()) << "F12 ended the wait";
  key(window, "space");
  EXPECT_EQ(viewer.wait_exit(10000), 0);
  // The same screen as --screen writes at the end.
  const test::Capture asked = test::read_png_rgb(dir.file("asked.png"));
  EXPECT_TRUE(test::read_png_rgb(stem + "-screen.png").rgb == asked.rgb);
  EXPECT_TRUE(test::read_png_rgb(stem + "-screen-1.png").rgb == asked.rgb);
}

// With square pixels the window is the screen pixel for pixel, so every
// frame can be compared exactly: each is one page, and the pages alternate;
// with --blend every frame is their mean.
TEST_F(Window, FramesAlternateBetweenThePagesOrShowTheirMean) {
  for (const bool blend : {false, true}) {
    SCOPED_TRACE(blend ? "--blend" : "flicker");
    const test::TempDir out;
    const std::string jpeg = sample_with_palette(out);
    std::vector<std::string> args = {"-p0", "--square-pixels", "--pages=" + out.file("page"),
                                     "--screen=" + out.file("screen.png"), jpeg};
    if (blend) args.insert(args.begin(), "--blend");
    test::BackgroundViewer viewer(args, server->viewer_environment());
    const unsigned long window = x->find_window("taviren: " + jpeg, 20000);
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(viewer.wait_for_output("\a", 20000));
    // Frames as fast as the server gives them, for a second and a half: at
    // 60 frames a second some 90 flips once the last strips have arrived.
    std::vector<uint64_t> frames;
    const auto until = std::chrono::steady_clock::now() + 1500ms;
    while (std::chrono::steady_clock::now() < until) {
      test::Capture c;
      ASSERT_TRUE(x->capture(window, c));
      frames.push_back(fingerprint(c));
    }
    key(window, "Return");
    ASSERT_EQ(viewer.wait_exit(10000), 0);

    const test::Capture page0 = test::read_png_rgb(out.file("page-0.png"));
    const test::Capture page1 = test::read_png_rgb(out.file("page-1.png"));
    ASSERT_NE(page0.rgb, page1.rgb) << "the picture has no mixed pairs to flicker";
    const std::set<uint64_t> expected =
        blend ? std::set<uint64_t>{fingerprint(test::read_png_rgb(out.file("screen.png")))}
              : std::set<uint64_t>{fingerprint(page0), fingerprint(page1)};
    // From the first frame of the finished picture on.
    size_t first = 0;
    while (first < frames.size() && !expected.contains(frames[first])) ++first;
    ASSERT_LT(first + 10, frames.size()) << "the finished picture did not reach the window";
    std::set<uint64_t> seen;
    int changes = 0;
    for (size_t i = first; i < frames.size(); ++i) {
      EXPECT_TRUE(expected.contains(frames[i])) << "frame " << i << " is not " << (blend ? "the mean" : "a page");
      seen.insert(frames[i]);
      if (i > first && frames[i] != frames[i - 1]) ++changes;
    }
    EXPECT_EQ(seen, expected);
    if (!blend) {
      EXPECT_GE(changes, 10) << frames.size() - first << " frames captured";
    }
  }
}

// The picture comes through a fifo, so the test decides how long the decode
// lasts: the window opens with the first part, and the viewer then waits
// for the rest of the data in the middle of the picture.
class SlowPicture {
 public:
  explicit SlowPicture(const test::TempDir& dir) : path_(dir.file("slow.jpg")) {
    const std::vector<uint8_t> jpeg = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg");
    bytes_.assign(jpeg.begin(), jpeg.end());
    sample_with_palette(dir);
    dir.write("slow.rgb", test::read_file(dir.file("evening.rgb")));
    mkfifo(path_.c_str(), 0600);
  }
  ~SlowPicture() {
    if (fd_ >= 0) close(fd_);
  }
  const std::string& path() const { return path_; }
  // Opens the writing end (the viewer opens the other) and sends a third of
  // the file: headers and the picture's first strips.
  void start() {
    // Without a reader yet, a non-blocking open fails: retry for a while
    // rather than wait for ever on a viewer that did not start.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while ((fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(10ms);
    ASSERT_GE(fd_, 0) << "the viewer did not open the picture";
    fcntl(fd_, F_SETFL, 0);
    send(bytes_.size() / 3);
  }
  // The rest, in small pieces with pauses, until it is all sent or the
  // viewer has gone.
  void trickle_rest(test::BackgroundViewer& viewer) {
    while (sent_ < bytes_.size() && viewer.running()) {
      if (!send(512)) break;
      std::this_thread::sleep_for(20ms);
    }
    close(fd_);
    fd_ = -1;
  }

 private:
  bool send(size_t n) {
    n = std::min(n, bytes_.size() - sent_);
    const ssize_t w = write(fd_, bytes_.data() + sent_, n);
    if (w > 0) sent_ += static_cast<size_t>(w);
    return w > 0;
  }
  std::string path_;
  std::vector<uint8_t> bytes_;
  size_t sent_ = 0;
  int fd_ = -1;
};

TEST_F(Window, KeysPressedWhileDrawingAreDiscardedByTheKeyWait) {
  SlowPicture picture(dir);
  test::BackgroundViewer viewer({"-p0", picture.path()}, server->viewer_environment());
  picture.start();
  const unsigned long window = x->find_window("taviren: " + picture.path(), 20000);
  ASSERT_NE(window, 0u);
  key(window, "a");
  key(window, "b");
  std::this_thread::sleep_for(500ms);  // the window has taken them
  picture.trickle_rest(viewer);
  ASSERT_TRUE(viewer.wait_for_output("\a", 20000));
  std::this_thread::sleep_for(500ms);
  EXPECT_TRUE(viewer.running()) << "a key pressed while drawing ended the wait";
  key(window, "space");
  EXPECT_EQ(viewer.wait_exit(10000), 0);
}

TEST_F(Window, ClosingItOrCtrlCInItDuringTheDecodeEndsTheRunWithZero) {
  for (const bool close_it : {true, false}) {
    SCOPED_TRACE(close_it ? "closed" : "Ctrl-C");
    const test::TempDir here;
    SlowPicture picture(here);
    test::BackgroundViewer viewer({"-p0", picture.path()}, server->viewer_environment());
    picture.start();
    const unsigned long window = x->find_window("taviren: " + picture.path(), 20000);
    ASSERT_NE(window, 0u);
    if (close_it) ASSERT_TRUE(x->close_window(window));
    else key(window, "ctrl+c");
    picture.trickle_rest(viewer);
    EXPECT_EQ(viewer.wait_exit(10000), 0);
    EXPECT_EQ(viewer.output().find('\a'), std::string::npos) << "the run got to its key wait";
  }
}

// How many times text is in the output so far.
size_t count_in(test::BackgroundViewer& viewer, const std::string& text) {
  const std::string out = viewer.output();
  size_t n = 0;
  for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++n;
  return n;
}

bool wait_for_count(test::BackgroundViewer& viewer, const std::string& text, size_t n, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (count_in(viewer, text) < n) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The file names in the order their runs printed them.
std::string shown_order(const std::string& out, const std::vector<std::string>& names) {
  std::vector<std::pair<size_t, char>> found;
  for (size_t k = 0; k < names.size(); ++k)
    for (size_t at = out.find(names[k]); at != std::string::npos; at = out.find(names[k], at + 1))
      found.push_back({at, static_cast<char>('a' + k)});
  std::sort(found.begin(), found.end());
  std::string order;
  for (const auto& f : found) order += f.second;
  return order;
}

// Three pictures, the middle one cut short, paged with the keys of an image
// viewer: each is a whole run with its messages; the damaged one says why
// and the show goes on; previous goes back; quit at the last file ends with
// the highest exit code, the damaged file's 3.
TEST_F(Window, SlideshowPagesWithTheKeysOfAnImageViewer) {
  const std::string sample = sample_with_palette(dir);
  const std::vector<uint8_t> jpeg = test::read_file(sample);
  const std::vector<uint8_t> palette = test::read_file(dir.file("evening.rgb"));
  std::vector<std::string> files;
  for (const char* name : {"first", "cut", "last"}) {
    std::vector<uint8_t> bytes = jpeg;
    if (std::string(name) == "cut") bytes.resize(bytes.size() / 2);
    files.push_back(dir.write(std::string(name) + ".jpg", bytes));
    dir.write(std::string(name) + ".rgb", palette);
  }
  test::BackgroundViewer viewer({"-p0", "--slideshow", files[0], files[1], files[2]}, server->viewer_environment());
  // The title names the file shown and its place in the show.
  const unsigned long window = x->find_window("taviren: " + files[0] + " — 1/3", 20000);
  ASSERT_NE(window, 0u) << "no window titled after the first file";
  ASSERT_TRUE(wait_for_count(viewer, "\a", 1, 20000));
  key(window, "space");
  ASSERT_TRUE(wait_for_count(viewer, files[1], 1, 20000));
  ASSERT_NE(x->find_window("taviren: " + files[1] + " — 2/3", 20000), 0u) << "the title names the file shown";
  key(window, "Right");
  ASSERT_TRUE(wait_for_count(viewer, "\a", 2, 20000));
  EXPECT_NE(x->find_window("taviren: " + files[2] + " — 3/3", 20000), 0u);
  key(window, "f");  // fullscreen, not a key of the show
  key(window, "Left");
  ASSERT_TRUE(wait_for_count(viewer, files[1], 2, 20000));
  std::this_thread::sleep_for(300ms);
  key(window, "Next");  // Page Down
  ASSERT_TRUE(wait_for_count(viewer, "\a", 3, 20000));
  key(window, "q");
  EXPECT_EQ(viewer.wait_exit(10000), 3);
  EXPECT_EQ(shown_order(viewer.output(), files), "abcbc");
}

// A file dropped on the window of a single run is shown next, and the key
// then ends the run.
TEST_F(Window, ADroppedFileIsShownNext) {
  const std::string jpeg = sample_with_palette(dir);
  const std::string dropped = dir.write("dropped.jpg", test::read_file(jpeg));
  dir.write("dropped.rgb", test::read_file(dir.file("evening.rgb")));
  std::vector<std::string> env = server->viewer_environment();
  env.push_back("TAVIREN_TEST_DROP=" + dropped);
  test::BackgroundViewer viewer({"-p0", jpeg}, env);
  ASSERT_TRUE(wait_for_count(viewer, "\a", 2, 30000)) << viewer.output();
  const unsigned long window = x->find_window("taviren: " + dropped, 20000);
  ASSERT_NE(window, 0u) << "the title names the dropped file";
  EXPECT_EQ(x->name_of(window), "taviren: " + dropped) << "no place: the run is no slideshow";
  key(window, "space");
  EXPECT_EQ(viewer.wait_exit(10000), 0);
  EXPECT_EQ(shown_order(viewer.output(), {jpeg, dropped}), "ab");
}

}  // namespace
}  // namespace taviren
