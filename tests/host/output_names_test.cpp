// What the outputs are allowed to name, and where the messages go: two
// outputs naming one file, or an output naming the picture, are refused
// before anything is read; the palette file is never the picture; a PNG
// asked for on standard output gets it alone; a reader that stops early does
// not stop the files; an unwritable standard output is a failure.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

std::string small_picture(const test::TempDir& dir, const std::string& name) {
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 48;
  return dir.write(name, test::make_jpeg(recipe));
}

TEST(OutputNames, OutputsThatNameTheSameFileAreRefusedFirst) {
  test::TempDir dir;
  const std::string picture = small_picture(dir, "pic.jpg");
  const std::string link = dir.file("link.png");
  ASSERT_EQ(symlink(dir.file("s.png").c_str(), link.c_str()), 0);
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--screen=" + dir.file("a.png"), "--decoded=" + dir.file("a.png")},
       "taviren: --screen and --decoded both write " + dir.file("a.png") + "\n"},
      {{"--pages=" + dir.file("p"), "--decoded=" + dir.file("p-1.png")},
       "taviren: --pages and --decoded both write " + dir.file("p-1.png") + "\n"},
      // The same file by another name: through a link, or through "..".
      {{"--screen=" + dir.file("s.png"), "--decoded=" + link},
       "taviren: --screen and --decoded both write " + link + "\n"},
      {{"--screen=" + dir.file("s.png"), "--decoded=" + dir.file("x/../s.png")},
       "taviren: --screen and --decoded both write " + dir.file("x/../s.png") + "\n"},
      {{"--screen=-", "--decoded=-"}, "taviren: --screen and --decoded both write -\n"},
      {{"--screen=" + picture}, "taviren: --screen would overwrite the picture " + picture + "\n"},
      {{"-f1", "--screen=" + dir.file("pic.rgb")}, "taviren: --screen and -f1 both write " + dir.file("pic.rgb") + "\n"},
      // Every spelling the viewer reads as -f1, and the last -f counting.
      {{"-f01", "--screen=" + dir.file("pic.rgb")}, "taviren: --screen and -f1 both write " + dir.file("pic.rgb") + "\n"},
      {{"/F1x", "--decoded=" + dir.file("pic.rgb")}, "taviren: --decoded and -f1 both write " + dir.file("pic.rgb") + "\n"},
      {{"-f0", "-f 1", "--screen=" + dir.file("pic.rgb")}, "taviren: --screen and -f1 both write " + dir.file("pic.rgb") + "\n"},
  };
  mkdir(dir.file("x").c_str(), 0755);
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--display=none", "-i0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(picture);
    const test::RunResult r = test::run_taviren(args);
    SCOPED_TRACE(c.error);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.error);
    EXPECT_EQ(r.out, "");  // not even the banner: nothing was read
  }
  EXPECT_FALSE(test::file_exists(dir.file("a.png")));
  EXPECT_FALSE(test::file_exists(dir.file("s.png")));
}

// A picture named NAME.rgb would be the palette file of -f1 itself.
TEST(OutputNames, ThePaletteFileIsNeverThePicture) {
  test::TempDir dir;
  const std::string picture = small_picture(dir, "pic.jpg");
  const std::string as_rgb = dir.file("photo.rgb");
  ASSERT_EQ(std::system(("cp " + picture + " " + as_rgb).c_str()), 0);
  const std::vector<uint8_t> before = test::read_file(as_rgb);
  const test::RunResult r = test::run_taviren({"--display=none", "-i0", "-m1", "-f1", as_rgb});
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_NE(r.out.find(test::sjis("パレットファイルをオープンできません。\n")), std::string::npos) << r.out;
  EXPECT_EQ(r.err, "taviren: " + as_rgb + " is the picture itself: -f1 does not overwrite it\n");  // one line
  EXPECT_EQ(test::read_file(as_rgb), before);
}

// The child's standard output is a pipe of which the parent reads `keep`
// bytes (all when negative) and then closes it.
struct PipeRun {
  int exit_code = -1;
  std::string read;
};
PipeRun run_into_pipe(const std::vector<std::string>& args, int keep) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    test::exec_taviren(args);
  }
  close(out[1]);
  PipeRun r;
  char buffer[4096];
  for (;;) {
    if (keep >= 0 && static_cast<int>(r.read.size()) >= keep) break;
    const ssize_t n = read(out[0], buffer, keep >= 0 ? 1 : sizeof buffer);
    if (n <= 0) break;
    r.read.append(buffer, static_cast<size_t>(n));
  }
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(OutputNames, AReaderThatStopsEarlyDoesNotStopTheFiles) {
  test::TempDir dir;
  const std::string picture = small_picture(dir, "pic.jpg");
  const PipeRun r = run_into_pipe({"--display=none", "-i2", "--screen=" + dir.file("s.png"), picture}, 1);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(test::read_png(dir.file("s.png")).width, 640);
}

TEST(OutputNames, APictureOnStandardOutputGetsItAlone) {
  test::TempDir dir;
  const std::string picture = small_picture(dir, "pic.jpg");
  const PipeRun r = run_into_pipe({"--display=none", "-i2", "--screen=-", picture}, -1);
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_GE(r.read.size(), 8u);
  EXPECT_EQ(r.read.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << "the messages went elsewhere";
}

TEST(OutputNames, MessagesThatCannotBeWrittenFailTheRun) {
  test::TempDir dir;
  const std::string picture = small_picture(dir, "pic.jpg");
  const pid_t pid = fork();
  if (pid == 0) {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    dup2(open(dir.file("err.txt").c_str(), O_WRONLY | O_CREAT, 0644), STDERR_FILENO);
    test::exec_taviren({"--display=none", "-i2", picture});
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  const std::vector<uint8_t> err = test::read_file(dir.file("err.txt"));
  EXPECT_EQ(std::string(err.begin(), err.end()), "taviren: cannot write the messages: No space left on device\n");
}

}  // namespace
}  // namespace taviren
