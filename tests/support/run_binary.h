// Runs the built taviren binary with arguments and standard input, and
// collects its standard output and exit code.
#pragma once

#include <string>
#include <vector>

namespace taviren::test {

struct RunResult {
  int exit_code;   // exit status, or 128 + signal number
  std::string out; // standard output bytes
  std::string err; // standard error bytes
};

// stdin_data is fed to standard input (then closed); cwd "" keeps the
// current folder.
// In a child process: becomes the viewer run with args (exit code 127 when
// the binary cannot be started).
[[noreturn]] void exec_taviren(const std::vector<std::string>& args);

RunResult run_taviren(const std::vector<std::string>& args, const std::string& stdin_data = "",
                      const std::string& cwd = "");

// Shift-JIS bytes of UTF-8 text (for expected messages).
std::string sjis(const std::string& utf8);

// The first line of every run.
inline const std::string kBanner = "JPEG Viewer TAVIREN for PC-9801  Ver 1.04 - Linux port\n";
// What a run prints before it reads the file: the banner and the file-name line.
std::string output_head(const std::string& file_name);

}  // namespace taviren::test
