// Ctrl-C (SIGINT) ends the run cleanly: the display restored, exit code 0.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// Starts the viewer with standard input a pipe that stays open, so that the
// key wait really waits; returns once `marker` appeared on its output.
struct Waiting {
  pid_t pid = -1;
  int out = -1;
  int in = -1;
  std::string seen;
};

Waiting start_and_wait_for(const std::vector<std::string>& args, const std::string& marker) {
  int in_pipe[2], out_pipe[2];
  EXPECT_EQ(pipe(in_pipe), 0);
  EXPECT_EQ(pipe(out_pipe), 0);
  Waiting w;
  w.pid = fork();
  if (w.pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    close(in_pipe[1]);
    close(out_pipe[0]);
    test::exec_taviren(args);
  }
  close(in_pipe[0]);
  close(out_pipe[1]);
  w.in = in_pipe[1];
  w.out = out_pipe[0];
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (w.seen.find(marker) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p = {w.out, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(w.out, buffer, sizeof buffer);
    if (n <= 0) break;
    w.seen.append(buffer, static_cast<size_t>(n));
  }
  return w;
}

int finish(Waiting& w) {
  char buffer[4096];
  ssize_t n;
  while ((n = read(w.out, buffer, sizeof buffer)) > 0) w.seen.append(buffer, static_cast<size_t>(n));
  int status = 0;
  waitpid(w.pid, &status, 0);
  close(w.out);
  close(w.in);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(Interrupt, CtrlCDuringTheKeyWaitEndsWithZero) {
  test::TempDir dir;
  const std::string name = dir.write("p.jpg", test::soi() + test::eoi());
  Waiting w = start_and_wait_for({"-m1", "--pages=" + dir.file("pages"), name}, "\a");
  ASSERT_NE(w.seen.find("\a"), std::string::npos) << "the key wait did not start";
  // Still waiting: no key came.
  int status = 0;
  EXPECT_EQ(waitpid(w.pid, &status, WNOHANG), 0);
  kill(w.pid, SIGINT);
  EXPECT_EQ(finish(w), 0);
}

}  // namespace
}  // namespace taviren
