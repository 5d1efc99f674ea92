// Batches: parallel jobs give the bytes of one job, a bad file among good
// ones fails alone, a terminal gets a progress bar, and Ctrl-C in the middle
// stops cleanly with no temporary file left and no copy half written.
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "prepare/prepare_run.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

// "p3.jpg" (built by appending: g++ 12 warns falsely on literal + string).
std::string numbered(int k) {
  std::string name = "p";
  name += std::to_string(k);
  name += ".jpg";
  return name;
}

// The seed moves the point at which default_pixel is sampled, by 7 across and 3 down for each
// step: with seed 2, pixel (0, 0) takes the value at (14, 6). Seed 0 leaves the pattern unshifted.
std::vector<uint8_t> picture(int width, int height, int seed) {
  test::JpegRecipe recipe;
  recipe.width = width;
  recipe.height = height;
  recipe.pixel = [seed](int x, int y, uint8_t* out) { test::default_pixel(x + 7 * seed, y + 3 * seed, out); };
  return test::make_jpeg(recipe);
}

// Both runs get the same options and inputs apart from the number of jobs and the output folder,
// so a difference between their copies can come from nothing but the parallel work.
TEST(Batch, ParallelJobsGiveTheBytesOfOneAndABadFileFailsAlone) {
  test::TempDir dir;
  std::vector<std::string> files;
  for (int k = 0; k < 7; ++k) files.push_back(dir.write(numbered(k), picture(64 + 8 * k, 40, k)));
  // The bad file becomes the fourth of eight, between p2.jpg and p3.jpg, so good files must still
  // be prepared after it has failed.
  files.insert(files.begin() + 3, dir.write("bad.jpg", std::string("GIF89a and no more")));
  std::vector<std::string> one{"--jobs=1", "--out=" + dir.file("one")}, four{"-p3", "--jobs=4", "--out=" + dir.file("four")};
  one.insert(one.begin(), "-p3");
  one.insert(one.end(), files.begin(), files.end());
  four.insert(four.end(), files.begin(), files.end());
  for (const auto& args : {one, four}) {
    // One failed file is enough for exit code 1, although the other seven are written.
    const test::RunResult r = test::run_prepare(args);
    EXPECT_EQ(r.exit_code, 1);
    std::string said = "bad.jpg: not prepared: ";
    said += dir.file("bad.jpg");
    said += " is not a JPEG file (it looks like a GIF picture)";
    EXPECT_NE(r.err.find(said),
              std::string::npos) << r.err;
    EXPECT_NE(r.out.find("taviren-prepare: 7 prepared, 1 failed ("), std::string::npos) << r.out;
    // Not a terminal: no bar.
    EXPECT_EQ(r.err.find('\r'), std::string::npos);
  }
  for (int k = 0; k < 7; ++k) {
    const std::string name = numbered(k);
    EXPECT_TRUE(test::read_file(dir.file("one/" + name)) == test::read_file(dir.file("four/" + name))) << name;
  }
  EXPECT_FALSE(test::file_exists(dir.file("one/bad.jpg")));
}

TEST(Batch, TerminalShowsAProgressBar) {
  test::TempDir dir;
  std::vector<std::string> args{"--jobs=2", "--out=" + dir.file("o")};
  for (int k = 0; k < 4; ++k) args.push_back(dir.write(numbered(k), picture(48, 32, k)));
  int terminal = -1;
  // forkpty makes the new terminal the child's standard input, output and error, so the bar and
  // the summary both arrive through this one descriptor.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) test::exec_program(TAVIREN_PREPARE_BINARY, args);
  std::string seen;
  char buffer[4096];
  // The output is drained before waitpid, since a child blocked on a full terminal buffer would
  // never end. Once the child is gone, read gives 0 or, on Linux, an error; the loop takes both as
  // the end.
  ssize_t n;
  while ((n = read(terminal, buffer, sizeof buffer)) > 0) seen.append(buffer, static_cast<size_t>(n));
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_NE(seen.find("4/4 files"), std::string::npos) << seen;
  EXPECT_NE(seen.find("\r["), std::string::npos) << seen;
  EXPECT_NE(seen.find("taviren-prepare: 4 prepared, 0 failed"), std::string::npos) << seen;
}

// All 80 inputs hold the same bytes, so a single reference copy, made by a run that is left to
// finish, serves for checking whichever copies exist when the signal lands.
TEST(Batch, CtrlCStopsCleanlyInTheMiddle) {
  test::TempDir dir;
  const std::vector<uint8_t> big = picture(1600, 1200, 0);
  std::vector<std::string> args{"--jobs=2", "--out=" + dir.file("o")};
  for (int k = 0; k < 80; ++k) args.push_back(dir.write(numbered(k), big));
  // What every copy must be, whole.
  ASSERT_EQ(test::run_prepare({"--out=" + dir.file("ref"), dir.file("p0.jpg")}).exit_code, 0);
  const std::vector<uint8_t> whole = test::read_file(dir.file("ref/p0.jpg"));

  const pid_t pid = test::start_prepare(args);
  ASSERT_GE(pid, 0);
  // Stopped once a few copies are out, well before the batch's end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // names_in gives an empty list for a missing folder, so polling may start before the program has
  // made it. The deadline keeps a stuck run from hanging the test here.
  while (test::names_in(dir.file("o")).size() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  kill(pid, SIGINT);
  int status = 0;
  waitpid(pid, &status, 0);
  // The process has to die of SIGINT itself: a normal exit, even with a code such as 130, fails
  // this check.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  const std::vector<std::string> written = test::names_in(dir.file("o"));
  EXPECT_GE(written.size(), 3u);
  // Fewer than 80 names shows that the signal came before the batch was finished.
  EXPECT_LT(written.size(), 80u);
  for (const std::string& name : written) {
    SCOPED_TRACE(name);
    // With position 0, rfind tries only the start of the name, so 0 means that the name begins
    // with the prefix of a temporary file.
    EXPECT_NE(name.rfind(".taviren-", 0), 0u);
    EXPECT_TRUE(test::read_file(dir.file("o/" + name)) == whole);
  }
}

}  // namespace
}  // namespace taviren
