// The command line as the user meets it: options, file names, messages and
// exit codes, run against the built binary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/messages.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::run_taviren;
using test::sjis;

using test::kBanner;

std::string usage() {
  std::string text;
  for (const char* line : {msg::usage_1, msg::usage_2, msg::usage_3, msg::usage_4, msg::usage_5, msg::usage_6,
                           msg::usage_7, msg::usage_8, msg::usage_9, msg::usage_10, msg::usage_11, msg::usage_12})
    text += line;
  return text;
}

std::string bad_parameter(const std::string& arg) { return sjis("パラメタ（") + arg + sjis("）の指定が間違っています．\n"); }

const std::string kCannotOpen = sjis("ＪＰＥＧファイルをオープンできません。\n");
const std::string kNoFileName = sjis("ＪＰＥＧファイルが指定されてません。");

struct ArgumentCase {
  const char* what;
  std::vector<std::string> args;
  std::string expected_out;  // after the banner
  int exit_code;
};

TEST(CommandLine, OptionsAndNamesBeforeAnyFileIsRead) {
  const std::string missing = "/nonexistent/taviren-test";
  const std::vector<ArgumentCase> cases = {
      {"no argument", {}, usage(), 1},
      {"-? alone", {"-?"}, usage(), 1},
      {"-? after a file name", {"a.jpg", "-?"}, usage(), 1},
      {"/? with the slash prefix", {"/?"}, usage(), 1},
      {"an invalid option stops before a later -?", {"-m3", "-?"}, bad_parameter("-m3"), 2},
      {"-m3 is out of range", {"-m3", "x"}, bad_parameter("-m3"), 2},
      {"a bare -m has no value", {"-m", "x"}, bad_parameter("-m"), 2},
      {"blanks only count as no value", {"-m  ", "x"}, bad_parameter("-m  "), 2},
      {"a prefix alone", {"-", "x"}, bad_parameter("-"), 2},
      {"an unknown letter", {"-q1", "x"}, bad_parameter("-q1"), 2},
      {"-j16 is too small", {"-j16", "x"}, bad_parameter("-j16"), 2},
      {"-e-1 is negative", {"-e-1", "x"}, bad_parameter("-e-1"), 2},
      {"-c3", {"-c3", "x"}, bad_parameter("-c3"), 2},
      {"-p7", {"-p7", "x"}, bad_parameter("-p7"), 2},
      {"-f2", {"-f2", "x"}, bad_parameter("-f2"), 2},
      {"a second file name", {missing + "a.jpg", "b.jpg"}, bad_parameter("b.jpg"), 2},
      {"options alone", {"-m1"}, kNoFileName, 2},
      // Accepted values reach the file open, which fails on the missing name.
      {"-M2 upper case", {"-M2", missing}, kCannotOpen, 2},
      {"/m2 slash prefix", {"/m2", missing}, kCannotOpen, 2},
      {"-mx keeps the value", {"-mx", missing}, kCannotOpen, 2},
      {"-m with a blank before the digit", {"-m 8", missing}, kCannotOpen, 2},
      {"-j17", {"-j17", missing}, kCannotOpen, 2},
      {"-s2 beyond the usage text", {"-s2", missing}, kCannotOpen, 2},
      {"-o-40", {"-o-40", missing}, kCannotOpen, 2},
      {"-v0", {"-v0", missing}, kCannotOpen, 2},
      {"-i-2", {"-i-2", missing}, kCannotOpen, 2},
      {"a bare -i", {"-i", missing}, kCannotOpen, 2},
      {"reading stops at the first invalid argument", {"-m3x", "-mq", missing}, bad_parameter("-m3x"), 2},
      // Digits accumulate in 16 bits: 65544 wraps to 8, a valid mode.
      {"a value beyond 16 bits wraps", {"-m65544", missing}, kCannotOpen, 2},
      {"40000 wraps negative", {"-e40000", missing}, bad_parameter("-e40000"), 2},
      {"a name longer than any path", {std::string(4093, 'a')}, bad_parameter(std::string(4093, 'a')), 2},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test::RunResult r = run_taviren(c.args);
    EXPECT_EQ(r.out, kBanner + c.expected_out);
    EXPECT_EQ(r.exit_code, c.exit_code);
  }
}

// The name rules: ".jpg" is appended when the name has no extension; ':',
// '\' and '/' end a directory part, so a dot before them does not count.
TEST(CommandLine, FileNameCompletion) {
  test::TempDir dir;
  const test::Bytes file = test::soi() + test::eoi();
  struct NameCase {
    const char* given;
    const char* opened;
  } cases[] = {
      {"PHOTO", "PHOTO.jpg"},
      {"PHOTO.JPG", "PHOTO.JPG"},
      {"DIR.X\\PHOTO.JPE", "DIR.X\\PHOTO.JPE"},
      {"DIR.X\\PHOTO", "DIR.X\\PHOTO.jpg"},
      {"A:PHOTO", "A:PHOTO.jpg"},
      {"A.B:PHOTO", "A.B:PHOTO.jpg"},
      {"sub.d/PHOTO", "sub.d/PHOTO.jpg"},
  };
  mkdir(dir.file("sub.d").c_str(), 0755);
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.given);
    dir.write(c.opened, file);
    const test::RunResult r = run_taviren({"-i0", "-m1", c.given}, "", dir.path());
    EXPECT_EQ(r.out, test::output_head(c.opened) + sjis("画像のないデータです。\n"));
    EXPECT_EQ(r.exit_code, 0);
  }
}

// A folder is no JPEG file: as under MS-DOS, it cannot be opened (exit code
// 2), named with an extension or without one (then the folder, not the name
// with ".jpg" added, is what the user meant); and the port's line names what
// shows the pictures in it. A file the name completes to is still the picture.
TEST(CommandLine, AFolderIsNoPicture) {
  test::TempDir dir;
  for (const char* folder : {"shots", "trip.d", "sub.jpg"}) mkdir(dir.file(folder).c_str(), 0755);
  for (const std::string given : {"shots", "shots/", "trip.d", ".", "sub.jpg", "sub"}) {
    SCOPED_TRACE(given);
    const test::RunResult r = run_taviren({"--display=none", "-i0", given}, "", dir.path());
    EXPECT_EQ(r.out, kBanner + kCannotOpen);
    EXPECT_EQ(r.exit_code, 2);
    const std::string folder = given == "sub" ? "sub.jpg" : given;
    EXPECT_EQ(r.err, "taviren: " + folder + " is a folder, not a JPEG file: taviren --slideshow " + folder +
                         " shows the pictures in it\n");
  }
  dir.write("shots.jpg", test::soi() + test::eoi());
  const test::RunResult file = run_taviren({"--display=none", "-i0", "-m1", "shots"}, "", dir.path());
  EXPECT_EQ(file.out, test::output_head("shots.jpg") + sjis("画像のないデータです。\n"));
  EXPECT_EQ(file.exit_code, 0);
}

// Detail levels as the output shows them: -i2 reports SOI, a bare -i or a
// negative value means 1, and levels 1 and above ring the bell and wait for
// a key at the end (here the end of standard input is the key).
TEST(CommandLine, DetailLevelsAndKeyWait) {
  test::TempDir dir;
  const std::string name = dir.write("p.jpg", test::soi() + test::eoi());
  const std::string head = test::output_head(name);
  const std::string none = sjis("画像のないデータです。\n");
  struct LevelCase {
    std::vector<std::string> args;
    std::string expected;
  } cases[] = {
      {{"-m1", "-i0", name}, head + none},
      {{"-m1", name}, head + none + "\a"},
      {{"-m1", "-i2", name}, head + "SOI :\n" + none + "\a"},
      {{"-m1", "-i2", "-i", name}, head + none + "\a"},
      {{"-m1", "-i-2", name}, head + none + "\a"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.args.size());
    const test::RunResult r = run_taviren(c.args, "k");
    EXPECT_EQ(r.out, c.expected);
    EXPECT_EQ(r.exit_code, 0);
  }
}

// A file without a picture is read twice in the colour modes when nothing
// settled the palette, so the lines printed without the pass test appear
// twice; the monochrome and one-eighth modes read it once.
TEST(CommandLine, PassesOverAFileWithoutPicture) {
  test::TempDir dir;
  const std::string name = dir.write("p.jpg", test::soi() + test::eoi());
  const std::string head = test::output_head(name);
  const std::string none = sjis("画像のないデータです。\n");
  for (const char* mode : {"-m0", "-m2"}) {
    EXPECT_EQ(run_taviren({mode, "-i0", name}).out, head + none + none) << mode;
  }
  for (const char* mode : {"-m1", "-m8"}) {
    EXPECT_EQ(run_taviren({mode, "-i0", name}).out, head + none) << mode;
  }
  // A later option of the same letter overrides an earlier one.
  EXPECT_EQ(run_taviren({"-m1", "-m0", "-i0", name}).out, head + none + none);
}

}  // namespace
}  // namespace taviren
