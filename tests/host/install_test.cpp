// The installed command: `cmake --install` puts taviren and its man page in
// the usual places, and the man page documents what `taviren --help` lists.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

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

TEST(Install, PutsTheCommandAndItsManPageInTheUsualPlaces) {
  if (!test::have_program("cmake")) GTEST_SKIP() << "cmake is not in PATH";
  const test::TempDir prefix;
  std::string build_dir = TAVIREN_BINARY;
  build_dir.erase(build_dir.rfind('/'));
  const test::ToolResult r =
      test::run_tool({"cmake", "--install", build_dir, "--prefix", prefix.path()}, test::clean_environment(), 60000);
  ASSERT_EQ(r.exit_code, 0) << r.out;
  EXPECT_TRUE(test::file_exists(prefix.file("bin/taviren")));
  const std::vector<uint8_t> installed = test::read_file(prefix.file("share/man/man1/taviren.1"));
  EXPECT_EQ(std::string(installed.begin(), installed.end()), man_page_source());
  const test::ToolResult version = test::run_tool({prefix.file("bin/taviren"), "--version"}, test::clean_environment());
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("JPEG Viewer TAVIREN for PC-9801  Ver 1.04", 0), 0u);
}

}  // namespace
}  // namespace taviren
