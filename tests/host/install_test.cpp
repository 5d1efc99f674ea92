// The installed command: `cmake --install` puts taviren, its presenters'
// modules and its man page in the usual places, the installed command finds
// its modules, and the man page documents what `taviren --help` lists.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "support/desktop.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

std::string man_page_source() {
  const std::vector<uint8_t> bytes = test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/docs/taviren.1");
  return std::string(bytes.begin(), bytes.end());
}

// The man page's text with roff's escapes for hyphens and fonts taken out.
std::string man_page_text() {
  std::string text = man_page_source();
  text = std::regex_replace(text, std::regex(R"(\\f[BIRP])"), "");
  text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
  return text;
}

// The part of the man page from a line starting with `start` to the next
// entry (.TP) or section (.SH).
std::string entry(const std::string& text, const std::string& start) {
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return "";
  const size_t end = std::min(text.find("\n.TP", at + 1), text.find("\n.SH", at + 1));
  return text.substr(at, end - at);
}

TEST(ManPage, DocumentsEveryOptionAndExitCodeOfTheHelp) {
  const std::string help = test::run_taviren({"--charset=utf-8", "--help"}).out;
  const std::string man = man_page_text();

  // The viewer's options: "-m数字 = ... (0)" gives the letter and default.
  const std::regex viewer_option(R"(-([a-z])数字 = .*\((\d+)\)\s*$)");
  int viewer_options = 0;
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, viewer_option)) continue;
    ++viewer_options;
    SCOPED_TRACE(line);
    const std::string e = entry(man, ".BI -" + m[1].str() + " n");
    EXPECT_NE(e, "") << "no entry for -" << m[1];
    EXPECT_NE(e.find("Default: " + m[2].str() + "."), std::string::npos) << e;
  }
  EXPECT_EQ(viewer_options, 11);

  // The port's options: every "--name" with its value as --help writes it
  // heads an entry, e.g. ".BI \-\-pages= PREFIX" or ".B \-\-blend".
  std::set<std::string> headings;
  std::istringstream man_lines(man);
  for (std::string line; std::getline(man_lines, line);) {
    if (line.rfind(".B ", 0) != 0 && line.rfind(".BI ", 0) != 0 && line.rfind(".BR ", 0) != 0) continue;
    std::string joined = line.substr(line.find(' ') + 1);
    std::erase(joined, ' ');
    headings.insert(joined);
  }
  const size_t port_part = help.find("Options of the Linux port:");
  ASSERT_NE(port_part, std::string::npos);
  const std::string port_help = help.substr(port_part, help.find("Exit codes:") - port_part);
  const std::regex port_option(R"(--[a-z-]+(=[^ ]+)?)");
  int port_options = 0;
  for (auto it = std::sregex_iterator(port_help.begin(), port_help.end(), port_option); it != std::sregex_iterator();
       ++it) {
    ++port_options;
    EXPECT_TRUE(headings.contains(it->str())) << it->str() << " has no entry";
  }
  EXPECT_GE(port_options, 9);

  // Exit codes: each that --help names has an entry under EXIT STATUS.
  const std::string exits = man.substr(man.find(".SH EXIT STATUS"), man.find(".SH FILES") - man.find(".SH EXIT STATUS"));
  const std::string help_exits = help.substr(help.find("Exit codes:"));
  for (char code = '0'; code <= '9'; ++code) {
    const bool in_help = help_exits.find(std::string(1, code) + " ") != std::string::npos;
    const bool in_man = exits.find("\n.B " + std::string(1, code) + "\n") != std::string::npos;
    EXPECT_EQ(in_man, in_help) << "exit code " << code;
  }
}

TEST(ManPage, FormatsWithoutWarnings) {
  if (!test::have_program("groff")) GTEST_SKIP() << "groff is not installed";
  const test::ToolResult r = test::run_tool(
      {"sh", "-c", std::string("groff -man -ww -z -Tutf8 '") + TAVIREN_SOURCE_DIR + "/docs/taviren.1' 2>&1"},
      test::clean_environment());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "");
}

// `cmake --install` of the build the tests belong to, into prefix.
void install_into(const test::TempDir& prefix) {
  std::string build_dir = TAVIREN_BINARY;
  build_dir.erase(build_dir.rfind('/'));
  const test::ToolResult r =
      test::run_tool({"cmake", "--install", build_dir, "--prefix", prefix.path()}, test::clean_environment(), 60000);
  ASSERT_EQ(r.exit_code, 0) << r.out;
}

const char* const kModules[] = {"taviren-window.so", "taviren-terminal.so"};

std::string module_path(const test::TempDir& prefix, const char* module) {
  return prefix.file(std::string(TAVIREN_MODULE_INSTALL_DIR) + "/" + module);
}

// The sample picture with a palette beside it, for -p0.
std::string sample_picture(const test::TempDir& dir) {
  std::vector<uint8_t> palette(48);
  for (size_t i = 0; i < 48; ++i) palette[i] = static_cast<uint8_t>((i * 7) % 16);
  dir.write("evening.rgb", palette);
  return dir.write("evening.jpg", test::read_file(std::string(TAVIREN_SOURCE_DIR) + "/samples/evening.jpg"));
}

// Runs a command through sh, its standard error into err_file.
test::ToolResult run_with_errors(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                                 const std::string& err_file, int timeout_ms = 20000) {
  std::vector<std::string> full = {"sh", "-c", "exec 2>\"$0\"; exec \"$@\"", err_file};
  full.insert(full.end(), argv.begin(), argv.end());
  return test::run_tool(full, env, timeout_ms);
}

std::string text_of(const std::string& path) {
  const std::vector<uint8_t> bytes = test::read_file(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(Install, PutsTheCommandItsPresentersAndItsManPageInTheUsualPlaces) {
  if (!test::have_program("cmake")) GTEST_SKIP() << "cmake is not in PATH";
  const test::TempDir prefix;
  install_into(prefix);
  EXPECT_TRUE(test::file_exists(prefix.file("bin/taviren")));
  for (const char* module : kModules) EXPECT_TRUE(test::file_exists(module_path(prefix, module))) << module;
  const std::vector<uint8_t> installed = test::read_file(prefix.file("share/man/man1/taviren.1"));
  EXPECT_EQ(std::string(installed.begin(), installed.end()), man_page_source());
  const test::ToolResult version = test::run_tool({prefix.file("bin/taviren"), "--version"}, test::clean_environment());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("JPEG Viewer TAVIREN for PC-9801  Ver 1.04", 0), 0u);
  // The companion beside it, with its own manual page.
  EXPECT_TRUE(test::file_exists(prefix.file("share/man/man1/taviren-prepare.1")));
  const test::ToolResult prepare = test::run_tool({prefix.file("bin/taviren-prepare"), "--version"}, test::clean_environment());
  EXPECT_EQ(prepare.exit_code, 0);
  EXPECT_EQ(prepare.out, "taviren-prepare 1.04\n");
  // The desktop entry through which file managers offer it for JPEG files.
  const std::vector<uint8_t> entry = test::read_file(prefix.file("share/applications/taviren.desktop"));
  const std::string text(entry.begin(), entry.end());
  EXPECT_NE(text.find("\nExec=taviren --slideshow --fit %F\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMimeType=image/jpeg;\n"), std::string::npos) << text;
  if (test::have_program("desktop-file-validate")) {
    const test::ToolResult valid =
        test::run_tool({"desktop-file-validate", prefix.file("share/applications/taviren.desktop")}, test::clean_environment());
    EXPECT_EQ(valid.exit_code, 0) << valid.out;
  }
}

// The installed command finds its window's module in its installed place:
// the window opens on a private X server and a key ends the wait.
TEST(Install, InstalledCommandOpensAWindow) {
  if (!test::have_program("cmake")) GTEST_SKIP() << "cmake is not in PATH";
  const test::Xvfb server(1024, 768);
  if (!server.started()) GTEST_SKIP() << "Xvfb cannot start here (is the xvfb package installed?)";
  test::XClient x(server.display());
  if (!x.ok()) GTEST_SKIP() << "no X client library (libX11) to look at the window";
  const test::TempDir prefix, dir;
  install_into(prefix);
  const std::string picture = sample_picture(dir);
  // Keys come from a fifo the test holds: the key wait waits for it.
  const std::string keys = dir.file("keys");
  ASSERT_EQ(mkfifo(keys.c_str(), 0600), 0);
  auto run = std::async(std::launch::async, [&] {
    return run_with_errors({"sh", "-c", "exec \"$0\" \"$@\" < \"" + keys + "\"", prefix.file("bin/taviren"),
                            "--display=window", "-p0", picture},
                           server.viewer_environment(), dir.file("err"), 30000);
  });
  int fd = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((fd = open(keys.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_GE(fd, 0) << "the viewer did not start";
  const unsigned long window = x.find_window("taviren: " + picture, 20000);
  EXPECT_NE(window, 0u) << "no window titled after the file";
  // Standard input is no terminal: while the window is shown only it ends
  // the run, here by being closed.
  close(fd);
  EXPECT_TRUE(x.close_window(window));
  const test::ToolResult r = run.get();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(text_of(dir.file("err")), "");
}

// And the terminal view's module: asked for, the view follows the run's
// messages on standard output (here a pipe, of the shell's size).
TEST(Install, InstalledCommandDrawsTheTerminalView) {
  if (!test::have_program("cmake")) GTEST_SKIP() << "cmake is not in PATH";
  const test::TempDir prefix, dir;
  install_into(prefix);
  const std::string picture = sample_picture(dir);
  const std::vector<std::string> env = test::clean_environment({"TERM=xterm-256color", "COLUMNS=80", "LINES=24"});
  const test::ToolResult none = test::run_tool({prefix.file("bin/taviren"), "--display=none", "-p0", picture}, env);
  const test::ToolResult r =
      run_with_errors({prefix.file("bin/taviren"), "--display=terminal", "-p0", picture}, env, dir.file("err"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(text_of(dir.file("err")), "");
  ASSERT_GT(r.out.size(), none.out.size() + 1000) << "no picture drawn";
  EXPECT_EQ(r.out.substr(0, none.out.size()), none.out);
  EXPECT_EQ(r.out.substr(r.out.size() - 5), "\033[0m\n");
}

// Without its modules the command runs as with no presenter: the same
// messages and exit code; a view asked for says why it cannot be.
TEST(Install, WithoutItsPresentersTheCommandRunsAsWithoutOne) {
  if (!test::have_program("cmake")) GTEST_SKIP() << "cmake is not in PATH";
  const test::TempDir prefix, dir;
  install_into(prefix);
  for (const char* module : kModules) ASSERT_EQ(std::remove(module_path(prefix, module).c_str()), 0) << module;
  const std::string picture = sample_picture(dir);
  const test::Xvfb server(1024, 768);
  const std::vector<std::string> env = test::clean_environment({"COLUMNS=80", "LINES=24"});
  const test::ToolResult none = test::run_tool({prefix.file("bin/taviren"), "--display=none", "-p0", picture}, env);
  ASSERT_EQ(none.exit_code, 0);

  const test::ToolResult terminal =
      run_with_errors({prefix.file("bin/taviren"), "--display=terminal", "-p0", picture}, env, dir.file("err"));
  EXPECT_EQ(terminal.exit_code, 0);
  EXPECT_EQ(terminal.out, none.out);
  const std::string err = text_of(dir.file("err"));
  EXPECT_EQ(err.rfind("taviren: cannot show the picture in the terminal: no taviren-terminal.so", 0), 0u) << err;

  if (server.started()) {
    // Asked for, and by default where a desktop display is named.
    for (const std::vector<std::string>& options : {std::vector<std::string>{"--display=window"}, {}}) {
      SCOPED_TRACE(options.empty() ? "default" : options[0]);
      std::vector<std::string> argv = {prefix.file("bin/taviren")};
      argv.insert(argv.end(), options.begin(), options.end());
      argv.insert(argv.end(), {"-p0", picture});
      const test::ToolResult window = test::run_tool(argv, server.viewer_environment(), 20000);
      EXPECT_EQ(window.exit_code, 0);
      EXPECT_EQ(window.out, none.out);
    }
  }
}

}  // namespace
}  // namespace taviren
