// Runs the built taviren binary with arguments and standard input, and
// collects its standard output and exit code.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/temp_dir.h"

namespace taviren::test {

struct RunResult {
  int exit_code;   // exit status, or 128 + signal number
  std::string out; // standard output bytes
  std::string err; // standard error bytes
  double processor_seconds = 0;  // of all its threads, in the program and the system
  long peak_kilobytes = 0;        // its largest resident set
};

// In a child process, before it starts the viewer: the language and charset
// of the messages follow the locale, so the locale is C (the viewer's own
// Japanese in Shift-JIS bytes), whatever the machine's is, or
// TAVIREN_TEST_LOCALE where a test sets it for a run of its own, and
// LANGUAGE is unset.
void pin_locale();

// In a child process: becomes the viewer run with args (exit code 127 when
// the binary cannot be started).
[[noreturn]] void exec_taviren(const std::vector<std::string>& args);
// The same for another built program, by its path (a companion).
[[noreturn]] void exec_program(const std::string& binary, const std::vector<std::string>& args);

// stdin_data is fed to standard input (then closed); cwd "" keeps the
// current folder.
RunResult run_taviren(const std::vector<std::string>& args, const std::string& stdin_data = "",
                      const std::string& cwd = "");
RunResult run_program(const std::string& binary, const std::vector<std::string>& args,
                      const std::string& stdin_data = "", const std::string& cwd = "");

// The locale a child starts with instead of the pinned one: each variable
// named here ("LANG", "C.UTF-8") is set, and the others of LANGUAGE, LC_ALL,
// LC_MESSAGES, LC_CTYPE and LANG are unset.
using LocaleVariables = std::vector<std::pair<std::string, std::string>>;
RunResult run_program_in_locale(const std::string& binary, const LocaleVariables& locale,
                                const std::vector<std::string>& args);

// Shift-JIS bytes of UTF-8 text (for expected messages).
std::string sjis(const std::string& utf8);

// The first line of every run.
inline const std::string kBanner = "JPEG Viewer TAVIREN for PC-9801  Ver 1.04 - Linux port\n";
// What a run prints before it reads the file: the banner and the file-name line.
std::string output_head(const std::string& file_name);

// The run of a file through the binary that the error tables check: bytes
// written as `file` in dir, the viewer run with options and the file's name;
// its output must be output_head and then `after`, its exit code exit_code.
void expect_file_run(const TempDir& dir, const std::string& file, const std::vector<uint8_t>& bytes,
                     std::vector<std::string> options, const std::string& after, int exit_code);

}  // namespace taviren::test
