// Whatever presenter a run gets, or fails to get, its messages and exit code
// are the viewer's own: without a display and a terminal (scripts, CI) the
// output is exactly that of --display=none, and so it is with a window. And a
// run without a presenter loads nothing of theirs.
#include <gtest/gtest.h>

#include "support/desktop.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

TEST(PresenterChoice, LeavesTheMessagesAndExitCodeAsTheyAre) {
  const test::TempDir dir;
  const std::vector<uint8_t> jpeg = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg");
  std::vector<uint8_t> palette(48);
  for (size_t i = 0; i < 48; ++i) palette[i] = static_cast<uint8_t>((i * 5) % 16);
  dir.write("evening.rgb", palette);
  const std::string picture = dir.write("evening.jpg", jpeg);
  const std::string truncated = dir.write("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 4000));

  const test::Xvfb server(1024, 768);
  struct Way {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> env;
  };
  std::vector<Way> ways = {
      {"no display, not a terminal", {}, test::clean_environment()},
      {"a display that does not answer", {}, test::clean_environment({"DISPLAY=:4095"})},
      {"--display=window without a display", {"--display=window"}, test::clean_environment()},
  };
  if (server.started()) ways.push_back({"a window", {}, server.viewer_environment()});

  const std::vector<std::vector<std::string>> runs = {
      {"-p0", picture}, {"-p0", "-i0", picture}, {"-p0", "-i3", picture}, {"-m1", "-i2", picture},
      {"-p0", truncated}, {dir.file("missing.jpg")},
  };
  for (const auto& args : runs) {
    SCOPED_TRACE(args.front());
    std::vector<std::string> reference = {TAVIREN_BINARY, "--display=none"};
    reference.insert(reference.end(), args.begin(), args.end());
    const test::ToolResult expected = test::run_tool(reference, test::clean_environment());
    ASSERT_NE(expected.exit_code, -1);
    for (const Way& way : ways) {
      SCOPED_TRACE(way.name);
      // With a window shown only its keys end the key wait (the launcher
      // test of the window sends one); here only the runs that do not wait.
      const bool waits = args.back() == picture && std::find(args.begin(), args.end(), "-i0") == args.end();
      if (way.name == std::string("a window") && waits) continue;
      std::vector<std::string> argv = {TAVIREN_BINARY};
      argv.insert(argv.end(), way.options.begin(), way.options.end());
      argv.insert(argv.end(), args.begin(), args.end());
      const test::ToolResult r = test::run_tool(argv, way.env, 20000);
      EXPECT_EQ(r.exit_code, expected.exit_code);
      EXPECT_EQ(r.out, expected.out);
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
