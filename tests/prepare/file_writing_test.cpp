// How the copies are written: the input's mode kept, --in-place through a
// link to the file it names, read-only files left alone, an unchanged file
// not rewritten, no temporary file left, not even by a process killed while
// it writes; the .rgb file of --rgb and -p0.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "prepare/prepare_run.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

std::vector<uint8_t> picture() {
  test::JpegRecipe recipe;
  recipe.width = 48;
  recipe.height = 32;
  return test::make_jpeg(recipe);
}

struct stat stat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
  return st;
}

bool has_temporary(const std::string& folder) {
  for (const std::string& n : test::names_in(folder))
    if (n.rfind(".taviren-", 0) == 0) return true;
  return false;
}

TEST(FileWriting, CopyKeepsTheModeAndInPlaceReplacesThroughALink) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = picture();
  const std::string input = dir.write("pic.jpg", bytes);
  chmod(input.c_str(), 0640);
  ASSERT_EQ(test::run_prepare({"--out=" + dir.file("o"), input}).exit_code, 0);
  EXPECT_EQ(stat_of(dir.file("o/pic.jpg")).st_mode & 07777, 0640u);
  const std::vector<uint8_t> prepared = test::read_file(dir.file("o/pic.jpg"));
  EXPECT_GT(prepared.size(), bytes.size());

  // In place through a link: the file it names gets the copy, the link stays.
  ASSERT_EQ(symlink("pic.jpg", dir.file("link.jpg").c_str()), 0);
  const test::RunResult r = test::run_prepare({"--in-place", dir.file("link.jpg")});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(S_ISLNK(stat_of(dir.file("link.jpg")).st_mode));
  EXPECT_TRUE(test::read_file(input) == prepared);
  EXPECT_EQ(stat_of(input).st_mode & 07777, 0640u);

  // Prepared again, nothing changes, and the file is not rewritten.
  const ino_t inode = stat_of(input).st_ino;
  ASSERT_EQ(test::run_prepare({"--in-place", input}).exit_code, 0);
  EXPECT_EQ(stat_of(input).st_ino, inode);
  EXPECT_TRUE(test::read_file(input) == prepared);
  ASSERT_EQ(test::run_prepare({"--in-place", "--strip", input}).exit_code, 0);
  EXPECT_TRUE(test::read_file(input) == bytes);
  EXPECT_FALSE(has_temporary(dir.path()));
  EXPECT_FALSE(has_temporary(dir.file("o")));
}

TEST(FileWriting, ReadOnlyFilesAndOtherTargetsAreLeftAlone) {
  test::TempDir dir;
  const std::vector<uint8_t> bytes = picture();
  const std::string input = dir.write("pic.jpg", bytes);
  chmod(input.c_str(), 0444);
  const test::RunResult r = test::run_prepare({"--in-place", input});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("it is read-only, so it is left as it is"), std::string::npos) << r.err;
  EXPECT_TRUE(test::read_file(input) == bytes);

  // A folder where the copy would go is no file to replace.
  mkdir(dir.file("o").c_str(), 0755);
  mkdir(dir.file("o/pic.jpg").c_str(), 0755);
  const test::RunResult f = test::run_prepare({"--out=" + dir.file("o"), input});
  EXPECT_EQ(f.exit_code, 1);
  EXPECT_NE(f.err.find("is not a regular file, and is left alone"), std::string::npos) << f.err;
  EXPECT_FALSE(has_temporary(dir.file("o")));
}

// Whether the process holds a file open in the folder (the copy being
// written has no name there yet, but its descriptor says where it goes).
bool writes_into(pid_t pid, const std::string& folder) {
  const std::filesystem::path fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
  const std::string inside = (std::filesystem::path(folder) / "").string();
  std::error_code error;
  for (const auto& fd : std::filesystem::directory_iterator(fds, error)) {
    std::error_code link_error;
    if (std::filesystem::read_symlink(fd.path(), link_error).string().rfind(inside, 0) == 0) return true;
  }
  return false;
}

TEST(FileWriting, KilledWhileWritingLeavesNothingHalfWritten) {
  test::TempDir dir;
  // Data after the picture's end is kept: a copy of some 48 MB, long enough
  // to write (and sync) that the kill lands in the middle.
  std::vector<uint8_t> bytes = picture();
  bytes.resize(bytes.size() + (48u << 20), 0x5A);
  const std::string input = dir.write("big.jpg", bytes);
  ASSERT_EQ(test::run_prepare({"--out=" + dir.file("whole"), input}).exit_code, 0);
  const std::vector<uint8_t> whole = test::read_file(dir.file("whole/big.jpg"));

  int killed_writing = 0;
  // Killed as soon as the copy is opened, and at points further into it.
  for (const int delay_ms : {0, 1, 5, 20, 60, 150}) {
    SCOPED_TRACE(delay_ms);
    const std::string out = dir.file(std::to_string(delay_ms) + "ms");
    const pid_t pid = test::start_prepare({"--out=" + out, input});
    ASSERT_GE(pid, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    bool ended = false;
    while (!writes_into(pid, out) && std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!ended) {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      kill(pid, SIGKILL);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
    }
    // Nothing beside the copy, and the copy, if it got its name, whole.
    bool placed = false;
    for (const std::string& name : test::names_in(out)) {
      if (name == "big.jpg") placed = true;
      else ADD_FAILURE() << "left behind: " << name;
    }
    if (placed) EXPECT_TRUE(test::read_file(out + "/big.jpg") == whole);
    else ++killed_writing;
  }
  // At least one kill came before the copy was in place.
  EXPECT_GE(killed_writing, 1);
}

TEST(FileWriting, RgbFileHoldsThePaletteAndMinusP0TakesIt) {
  test::TempDir dir;
  const std::string input = dir.write("pic.jpg", picture());
  ASSERT_EQ(test::run_prepare({"-p3", "--rgb", "--out=" + dir.file("o"), input}).exit_code, 0);
  const std::vector<uint8_t> rgb = test::read_file(dir.file("o/pic.rgb"));
  ASSERT_EQ(rgb.size(), 48u);
  // The viewer's own -f1 after its -p3 run writes the same file.
  test::view_bytes(test::read_file(input), {"-p3", "-f1"}, dir.file("viewed.jpg"));
  EXPECT_TRUE(test::read_file(dir.file("viewed.rgb")) == rgb);

  // -p0 takes the .rgb beside the picture: a palette of its own.
  std::vector<uint8_t> own(48);
  for (size_t i = 0; i < 48; ++i) own[i] = static_cast<uint8_t>(i % 16);
  dir.write("pic.rgb", own);
  ASSERT_EQ(test::run_prepare({"-p0", "--out=" + dir.file("p0"), input}).exit_code, 0);
  const test::ApiOutcome shown = test::view_bytes(test::read_file(dir.file("p0/pic.jpg")), {});
  const test::ApiOutcome with_rgb = test::view_bytes(test::read_file(input), {"-p0"}, dir.file("pic.jpg"));
  EXPECT_EQ(shown.passes, 1);
  ASSERT_FALSE(shown.pages[0].empty());
  EXPECT_TRUE(shown.pages[0] == with_rgb.pages[0] && shown.pages[1] == with_rgb.pages[1]);
  // Without the .rgb file, -p0 fails as the viewer's does.
  unlink(dir.file("pic.rgb").c_str());
  const test::RunResult r = test::run_prepare({"-p0", "--out=" + dir.file("p0b"), input});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.err.find("cannot open the palette file"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace taviren
