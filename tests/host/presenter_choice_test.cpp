// Whatever presenter a run gets, or fails to get, its messages and exit code
// are the viewer's own: each way below takes a path of its own (no presenter,
// none for want of a desktop, a window that cannot open, a window on a
// private X server), shown by what the run said on standard error and which
// presenter module it opened, and each prints what --display=none prints.
// And a run without a presenter loads nothing of theirs.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/desktop.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// A run of the binary with its standard error in a file and the dynamic
// loader naming every file it opens there (LD_DEBUG=files).
struct Traced {
  test::ToolResult result;
  std::string err;
};

Traced run_traced(const test::TempDir& dir, const std::vector<std::string>& args, std::vector<std::string> env) {
  const std::string err = dir.file("stderr.txt");
  std::vector<std::string> argv = {"sh", "-c", "e=$0; exec \"$@\" 2>\"$e\"", err, TAVIREN_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  env.push_back("LD_DEBUG=files");
  Traced t{test::run_tool(argv, env, 20000), ""};
  const std::vector<uint8_t> bytes = test::read_file(err);
  t.err.assign(bytes.begin(), bytes.end());
  return t;
}

bool said(const Traced& t, const char* text) { return t.err.find(text) != std::string::npos; }

// Standard error without the loader's lines (which begin with its process
// id and a colon), for a failure's message.
std::string own_lines(const Traced& t) {
  std::string out;
  size_t start = 0;
  while (start < t.err.size()) {
    size_t end = t.err.find('\n', start);
    end = end == std::string::npos ? t.err.size() : end + 1;
    const std::string line = t.err.substr(start, end - start);
    const size_t digits = line.find_first_not_of(" 0123456789");
    if (digits == std::string::npos || digits == 0 || line[digits] != ':') out += line;
    start = end;
  }
  return out;
}

TEST(PresenterChoice, LeavesTheMessagesAndExitCodeAsTheyAre) {
  const test::TempDir dir;
  const std::vector<uint8_t> jpeg = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg");
  std::vector<uint8_t> palette(48);
  for (size_t i = 0; i < 48; ++i) palette[i] = static_cast<uint8_t>((i * 5) % 16);
  dir.write("evening.rgb", palette);
  dir.write("cut.rgb", palette);
  const std::string picture = dir.write("evening.jpg", jpeg);
  const std::string truncated = dir.write("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4000));

  // Where a window would open: only once the picture display is set up.
  enum class Path { none, no_desktop, window_fails, window_opens };
  const test::Xvfb server(1024, 768);
  struct Way {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
    Path path;
  };
  std::vector<Way> ways = {
      {"no display, not a terminal", {}, test::clean_environment(), Path::none},
      {"--display=window without a display", {"--display=window"}, test::clean_environment(), Path::no_desktop},
      {"--display=window on a display that does not answer", {"--display=window"},
       test::clean_environment({"DISPLAY=:4095"}), Path::window_fails},
  };
  if (server.started())
    ways.push_back({"--display=window on a private X server", {"--display=window"}, server.viewer_environment(),
                    Path::window_opens});

  struct Args {
    std::vector<std::string> args;
    bool draws;  // the picture display is set up
  };
  const Args runs[] = {
      {{"-p0", picture}, true},     {{"-p0", "-i0", picture}, true}, {{"-p0", "-i3", picture}, true},
      {{"-m1", "-i2", picture}, true}, {{"-p0", truncated}, true},  {{dir.file("missing.jpg")}, false},
  };
  for (const Args& run : runs) {
    const std::vector<std::string>& args = run.args;
    SCOPED_TRACE(args.front() + " " + args.back());
    std::vector<std::string> reference = {TAVIREN_BINARY, "--display=none"};
    reference.insert(reference.end(), args.begin(), args.end());
    const test::ToolResult expected = test::run_tool(reference, test::clean_environment());
    ASSERT_NE(expected.exit_code, -1);
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      // With a window shown only its keys end the key wait (the launcher
      // test of the window sends one); here only the runs that do not wait.
      const bool waits = args.back() == picture && std::find(args.begin(), args.end(), "-i0") == args.end();
      if (way.path == Path::window_opens && waits) continue;
      std::vector<std::string> argv = way.options;
      argv.insert(argv.end(), args.begin(), args.end());
      const Traced t = run_traced(dir, argv, way.env);
      EXPECT_EQ(t.result.exit_code, expected.exit_code);
      EXPECT_EQ(t.result.out, expected.out);

      const bool tried = run.draws && (way.path == Path::window_fails || way.path == Path::window_opens);
      EXPECT_EQ(said(t, "no window without a desktop display"), way.path == Path::no_desktop) << own_lines(t);
      EXPECT_EQ(said(t, "taviren: cannot open a window"), tried && way.path == Path::window_fails) << own_lines(t);
      if (!said(t, "file=libc.so.6")) continue;  // the loader does not say
      EXPECT_EQ(said(t, "taviren-window.so"), tried) << "the window's module";
      EXPECT_EQ(said(t, "libSDL2"), tried) << "SDL";
      EXPECT_FALSE(said(t, "taviren-terminal.so")) << "the terminal view's module";
    }
  }
}

// The presenters are modules: the binary links none of their libraries, and
// opens a module only for a run that uses it.
TEST(PresenterChoice, ARunWithoutAPresenterLoadsNothingOfTheirs) {
  const test::TempDir dir;
  const std::string picture =
      dir.write("evening.jpg", test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg"));
  if (test::have_program("ldd")) {
    const test::ToolResult ldd = test::run_tool({"ldd", TAVIREN_BINARY}, test::clean_environment());
    ASSERT_EQ(ldd.exit_code, 0);
    for (const char* library : {"libSDL2", "libchafa", "libglib", "libX11", "libwayland"})
      EXPECT_EQ(ldd.out.find(library), std::string::npos) << library << " in\n" << ldd.out;
  }
  // The dynamic loader names every file it opens (LD_DEBUG=files, on
  // standard error here).
  for (const char* display : {"--display=none", "-i2"}) {
    SCOPED_TRACE(display);
    const test::ToolResult r = test::run_tool(
        {"sh", "-c", "LD_DEBUG=files exec \"$0\" \"$@\" 2>&1 >/dev/null", TAVIREN_BINARY, display, picture},
        test::clean_environment(), 20000);
    if (r.out.find("file=libc.so.6") == std::string::npos) GTEST_SKIP() << "the dynamic loader does not say";
    for (const char* file : {"taviren-window", "taviren-terminal", "libSDL2", "libchafa"})
      EXPECT_EQ(r.out.find(file), std::string::npos) << file << " loaded";
  }
}

}  // namespace
}  // namespace taviren
