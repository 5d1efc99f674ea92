/*
 * Starts a program in a child process with pipes on its three standard streams and gathers what it
 * prints, its exit code and its use of resources. The run functions lead to run_child, which
 * forks, feeds the input and reads both outputs in one poll loop, then waits for the child. The
 * child either pins the locale or sets the variables it was given before it becomes the program.
 * The remaining helpers build the expected Shift-JIS text and compare a whole run with it.
 */
#include "support/run_binary.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace taviren::test {

// Changes the environment of the calling process, which is why it belongs in the child, after the
// fork.
void pin_locale() {
  const char* locale = std::getenv("TAVIREN_TEST_LOCALE");
  setenv("LC_ALL", locale != nullptr ? locale : "C", 1);
  // LANGUAGE counts where the locale is not C: unset, so that a tester's
  // own never reaches a run in TAVIREN_TEST_LOCALE.
  unsetenv("LANGUAGE");
}

namespace {

// exec_program without pinning the locale.
[[noreturn]] void exec_as_set(const std::string& binary, const std::vector<std::string>& args) {
  // The test ignores SIGPIPE while it feeds a program (below); the program
  // starts as from a shell.
  std::signal(SIGPIPE, SIG_DFL);
  // The pointers lead into binary and args, which stay alive until execv replaces the process;
  // execv does not write through them, so the casts are harmless.
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  execv(binary.c_str(), argv.data());
  // Reached only when execv failed. _exit skips the exit handlers and the stdio buffers copied
  // from the test program, which would otherwise be run and printed a second time.
  _exit(127);
}

RunResult run_child(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_data,
                    const std::string& cwd, const LocaleVariables* locale);

}  // namespace

void exec_program(const std::string& binary, const std::vector<std::string>& args) {
  pin_locale();
  exec_as_set(binary, args);
}

void exec_taviren(const std::vector<std::string>& args) { exec_program(TAVIREN_BINARY, args); }

RunResult run_taviren(const std::vector<std::string>& args, const std::string& stdin_data, const std::string& cwd) {
  return run_program(TAVIREN_BINARY, args, stdin_data, cwd);
}

RunResult run_program(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_data,
                      const std::string& cwd) {
  return run_child(binary, args, stdin_data, cwd, nullptr);
}

RunResult run_program_in_locale(const std::string& binary, const LocaleVariables& locale,
                                const std::vector<std::string>& args) {
  return run_child(binary, args, "", "", &locale);
}

namespace {

RunResult run_child(const std::string& binary, const std::vector<std::string>& args, const std::string& stdin_data,
                    const std::string& cwd, const LocaleVariables* locale) {
  // A program that ends before it read all of its input (one that never
  // waits for a key) closes the pipe under the write: that is EPIPE for the
  // write below, not the end of the test. Put back at the end, so that
  // nothing else the test starts inherits it.
  struct IgnorePipe {
    void (*before)(int) = std::signal(SIGPIPE, SIG_IGN);
    ~IgnorePipe() { std::signal(SIGPIPE, before); }
  } const ignore_pipe;
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0 || pipe(err_pipe) != 0) throw std::runtime_error("pipe");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // After dup2 the originals are closed, above all the write end of the child's own input: while
    // it held that open, it would never see the end of its input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) close(fd);
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(127);
    if (locale == nullptr) exec_program(binary, args);
    // Cleared first and set afterwards, so that a variable missing from the list cannot leak in
    // from the tester's environment.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_CTYPE", "LANG"}) unsetenv(name);
    for (const auto& [name, value] : *locale) setenv(name.c_str(), value.c_str(), 1);
    exec_as_set(binary, args);
  }
  // The parent drops the child's ends; with a write end still open here, the reads below would
  // never reach the end of the output.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  RunResult result{0, "", ""};
  size_t written = 0;
  int in_fd = in_pipe[1];
  if (stdin_data.empty()) {
    close(in_fd);
    in_fd = -1;
  } else {
    // A blocking write of a large input could wait for a program that is itself waiting for its
    // full output pipe to be read, and neither would go on.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
  }
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
    // The input's entry is left out once its descriptor is closed.
    poll(fds, in_fd >= 0 ? 3 : 2, -1);
    char buffer[65536];
    for (int k = 0; k < 2; ++k) {
      bool& open = k == 0 ? out_open : err_open;
      // A hang-up also leads to a read: it fetches what is still in the pipe, and a later one
      // returns 0 and closes this stream.
      if (!open || (fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n <= 0) {
        open = false;
        continue;
      }
      (k == 0 ? result.out : result.err).append(buffer, static_cast<size_t>(n));
    }
    if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      // The pipe may take only part of the data; written marks where the next write goes on.
      const ssize_t n = write(in_fd, stdin_data.data() + written, stdin_data.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == stdin_data.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  // The program may close both outputs before it has taken all of its input.
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int status = 0;
  rusage usage{};
  // wait4 reaps this child and reports the usage of this child alone, not a total over earlier
  // runs.
  wait4(pid, &status, 0, &usage);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  result.processor_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.peak_kilobytes = usage.ru_maxrss;
  // A normal exit with status 3 gives 3; an end by signal 11 gives 139.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace

std::string sjis(const std::string& utf8) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  // Room enough for the result, as CP932 needs at most two bytes a character: a kanji of three
  // UTF-8 bytes becomes two.
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t dst_left = out.size();
  const size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) throw std::runtime_error("cannot encode as Shift-JIS: " + utf8);
  // iconv lowers dst_left by what it wrote, so the difference is the length of the result.
  out.resize(out.size() - dst_left);
  return out;
}

std::string output_head(const std::string& file_name) {
  // The name is appended as the bytes it came in, without conversion.
  return kBanner + sjis("ファイル名 = ") + file_name + "\n";
}

// The file's name goes last, after the options, and the same string is expected in the output's
// file-name line.
void expect_file_run(const TempDir& dir, const std::string& file, const std::vector<uint8_t>& bytes,
                     std::vector<std::string> options, const std::string& after, int exit_code) {
  const std::string name = dir.write(file, bytes);
  options.push_back(name);
  const RunResult r = run_taviren(options);
  EXPECT_EQ(r.out, output_head(name) + after);
  EXPECT_EQ(r.exit_code, exit_code);
}

}  // namespace taviren::test
