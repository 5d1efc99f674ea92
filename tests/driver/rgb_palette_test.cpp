// The .rgb palette file: its name, reading (x 17, wrapping to 8 bits),
// writing (/ 16) by replacing the file whole, and the run's messages.
#include "driver/rgb_palette.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "common/end_run.h"
#include "driver/run_sequence.h"
#include "driver/run_state.h"
#include "driver/settings.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/stage_run.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;
using test::sjis;

using test::kBanner;

void set_file_name(RunState& run, const std::string& name) {
  driver::init_settings(run);
  ASSERT_LT(name.size(), run.file_name.size());
  std::strcpy(run.file_name.data(), name.c_str());
}

// The files in a folder, to see that no temporary file stays behind.
std::vector<std::string> files_in(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs an operation that may end the run; returns its exit code, or -1 when
// it did not fail. Its messages, and the failure's as the driver tells it,
// are kept in `out`.
template <typename F>
int exit_code_of(RunState& run, F operation, std::string* out = nullptr) {
  testing::internal::CaptureStdout();
  Status s = operation();
  const int code = s.ok() ? -1 : driver::end_with_failure(run, s.failure());
  const std::string printed = testing::internal::GetCapturedStdout();
  if (out != nullptr) *out = printed;
  return code;
}

TEST(RgbName, CutAtTheExtensionDot) {
  test::OwnRun own;
  RunState& run = own.run;
  const struct {
    const char* argument;  // as given on the command line
    const char* rgb;
  } cases[] = {
      {"PHOTO.JPG", "PHOTO.rgb"},
      {"A:DIR\\PIC.JPEG", "A:DIR\\PIC.rgb"},
      {"DIR.X\\PHOTO.JPE", "DIR.X\\PHOTO.rgb"},
      {"PHOTO", "PHOTO.rgb"},  // opened as PHOTO.jpg
      {"DIR.X\\PHOTO", "DIR.X\\PHOTO.rgb"},
      {"A:PHOTO", "A:PHOTO.rgb"},
      {"PHOTO.", "PHOTO.rgb"},
      {"/tmp/pic.tar.jpg", "/tmp/pic.tar.rgb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    driver::init_settings(run);
    driver::complete_file_name(run, c.argument);
    ASSERT_TRUE(driver::form_rgb_name(run));
    EXPECT_STREQ(run.scratch.data(), c.rgb);
  }
}

TEST(RgbName, LongestNamesStayInsideTheWorkArea) {
  test::OwnRun own;
  RunState& run = own.run;
  // The longest name the command line lets through, with ".jpg" added.
  set_file_name(run, std::string(kMaxFileName - 4, 'a') + ".jpg");
  ASSERT_TRUE(driver::form_rgb_name(run));
  EXPECT_EQ(std::strlen(run.scratch.data()), kMaxFileName);
  // A bare dot at the very end would need three bytes more than there are.
  set_file_name(run, std::string(kMaxFileName - 1, 'a') + ".");
  EXPECT_FALSE(driver::form_rgb_name(run));
  EXPECT_EQ(exit_code_of(run, [&] { return driver::read_rgb_palette(run); }), kExitData);
}

Bytes palette_file(const Bytes& first, size_t size = 48) {
  Bytes out = first;
  out.resize(size, 0);
  return out;
}

TEST(RgbFile, ReadTimesSeventeenKeptToEightBits) {
  test::OwnRun own;
  RunState& run = own.run;
  test::TempDir dir;
  const std::string jpeg = dir.file("pic.jpg");
  // Black, white, then 16 (wraps: 272 - 256), 1, 14; bytes beyond 48 ignored.
  const Bytes head = {0, 0, 0, 15, 15, 15, 16, 1, 14};
  for (size_t size : {48u, 60u}) {
    SCOPED_TRACE(size);
    Bytes file = palette_file(head, size);
    for (size_t i = 48; i < size; ++i) file[i] = 0xFF;
    dir.write("pic.rgb", file);
    set_file_name(run, jpeg);
    EXPECT_EQ(exit_code_of(run, [&] { return driver::read_rgb_palette(run); }), -1);
    EXPECT_EQ(run.entropy.decoder.palette_known, -1);
    const Palette& p = run.pair_display.palette;
    EXPECT_EQ((std::array<int, 3>{p[0].red, p[0].green, p[0].blue}), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ((std::array<int, 3>{p[1].red, p[1].green, p[1].blue}), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ((std::array<int, 3>{p[2].red, p[2].green, p[2].blue}), (std::array<int, 3>{16, 17, 238}));
    EXPECT_EQ(p[15].blue, 0);
  }
}

TEST(RgbFile, RefusedFilesLeaveThePaletteUnknown) {
  test::OwnRun own;
  RunState& run = own.run;
  test::TempDir dir;
  const std::string cannot_open = sjis("ＲＧＢパレットファイルをオープンできません。\n");
  const std::string too_short = sjis("ＲＧＢパレットファイルが途中で終りました。\n");
  const struct {
    const char* what;
    int kind;  // 0 no file, 1 a 47-byte file, 2 a folder of that name
    const std::string& message;
  } cases[] = {{"missing", 0, cannot_open}, {"47 bytes", 1, too_short}, {"a folder", 2, cannot_open}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.file("pic.rgb"));
    if (c.kind == 1) dir.write("pic.rgb", Bytes(47, 1));
    if (c.kind == 2) std::filesystem::create_directory(dir.file("pic.rgb"));
    set_file_name(run, dir.file("pic.jpg"));
    std::string out;
    EXPECT_EQ(exit_code_of(run, [&] { return driver::read_rgb_palette(run); }, &out), kExitData);
    EXPECT_EQ(out, c.message);
    EXPECT_EQ(run.entropy.decoder.palette_known, 0);
  }
}

void set_palette(RunState& run, const Bytes& bytes) {
  auto* p = reinterpret_cast<uint8_t*>(run.pair_display.palette.data());
  for (size_t i = 0; i < 48; ++i) p[i] = i < bytes.size() ? bytes[i] : 0;
}

TEST(RgbFile, WriteReplacesTheFileWhole) {
  test::OwnRun own;
  RunState& run = own.run;
  test::TempDir dir;
  const std::string rgb = dir.write("pic.rgb", Bytes(60, 9));
  chmod(rgb.c_str(), 0640);
  set_file_name(run, dir.file("pic.jpg"));
  set_palette(run, {0, 15, 16, 17, 254, 255, 31, 32});
  EXPECT_EQ(exit_code_of(run, [&] { return driver::write_rgb_palette(run); }), -1);
  EXPECT_EQ(test::read_file(rgb), std::vector<uint8_t>(palette_file({0, 0, 1, 1, 15, 15, 1, 2})));
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"pic.rgb"});
  struct stat st {};
  ASSERT_EQ(stat(rgb.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its mode";

  // A new file gets the mode that creating it gives.
  const mode_t mask = umask(0022);
  set_file_name(run, dir.file("new.jpg"));
  EXPECT_EQ(exit_code_of(run, [&] { return driver::write_rgb_palette(run); }), -1);
  umask(mask);
  ASSERT_EQ(stat(dir.file("new.rgb").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST(RgbFile, CannotCreate) {
  test::OwnRun own;
  RunState& run = own.run;
  test::TempDir dir;
  const std::string message = sjis("パレットファイルをオープンできません。\n");
  std::string out;
  set_file_name(run, dir.file("missing/pic.jpg"));
  EXPECT_EQ(exit_code_of(run, [&] { return driver::write_rgb_palette(run); }, &out), kExitData);
  EXPECT_EQ(out, message);
  EXPECT_TRUE(files_in(dir.path()).empty());

  // A folder in the file's place cannot be opened for writing.
  std::filesystem::create_directory(dir.file("pic.rgb"));
  set_file_name(run, dir.file("pic.jpg"));
  EXPECT_EQ(exit_code_of(run, [&] { return driver::write_rgb_palette(run); }, &out), kExitData);
  EXPECT_EQ(out, message);
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"pic.rgb"});
}

// A write that fails after the file was created (here: the file-size limit
// stops it after 10 bytes) leaves the old file and no temporary one, and is
// a failure: the viewer's message, exit code 3.
TEST(RgbFile, FailedWriteKeepsTheOldFile) {
  test::OwnRun own;
  RunState& run = own.run;
  test::TempDir dir;
  const Bytes old = palette_file({7, 7, 7});
  const std::string rgb = dir.write("pic.rgb", old);
  set_file_name(run, dir.file("pic.jpg"));
  set_palette(run, Bytes(48, 0xFF));

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 10;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // (The limit would cut the captured message short too: the message is
  // CannotCreate's.)
  const int code = exit_code_of(run, [&] { return driver::write_rgb_palette(run); });
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);

  EXPECT_EQ(code, kExitData);
  EXPECT_EQ(test::read_file(rgb), std::vector<uint8_t>(old));
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"pic.rgb"});
}

struct RunCase {
  const char* what;
  const char* rgb_file;  // nullptr: none
  Bytes rgb_bytes;
  std::vector<std::string> options;
  std::string expected;  // after the banner
  int exit_code;
  Bytes rgb_after;  // the palette file after the run; empty: not looked at
};

TEST(RgbFile, Runs) {
  test::TempDir dir;
  const std::string jpeg = dir.write("pic.jpg", test::soi() + test::eoi());
  const std::string name_line = sjis("ファイル名 = ") + jpeg + "\n";
  const std::string none = sjis("画像のないデータです。\n");
  Bytes ramp;
  for (int i = 0; i < 48; ++i) ramp.push_back(static_cast<uint8_t>(i % 16));
  const std::vector<RunCase> cases = {
      // The palette file is read before the file-name line and any drawing.
      {"-p0 without a palette file",
       nullptr,
       {},
       {"-p0"},
       sjis("ＲＧＢパレットファイルをオープンできません。\n"),
       3,
       {}},
      {"-p0 with 47 bytes",
       "pic.rgb",
       Bytes(47, 3),
       {"-p0"},
       sjis("ＲＧＢパレットファイルが途中で終りました。\n"),
       3,
       {}},
      // A known palette: the file is read once.
      {"-p0 with 60 bytes", "pic.rgb", Bytes(60, 3), {"-p0"}, name_line + none, 0, Bytes(60, 3)},
      {"-p0 -f1 rewrites the same file", "pic.rgb", ramp, {"-p0", "-f1"}, name_line + none, 0, ramp},
      {"-f1 where a folder stands",
       "pic.rgb/",
       {},
       {"-m1", "-f1"},
       name_line + none + sjis("パレットファイルをオープンできません。\n"),
       3,
       {}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(dir.file("pic.rgb"));
    if (c.rgb_file != nullptr && std::string(c.rgb_file).back() == '/')
      std::filesystem::create_directory(dir.file("pic.rgb"));
    else if (c.rgb_file != nullptr)
      dir.write(c.rgb_file, c.rgb_bytes);
    std::vector<std::string> args = {"-i0"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(jpeg);
    const test::RunResult r = test::run_taviren(args);
    EXPECT_EQ(r.out, kBanner + c.expected);
    EXPECT_EQ(r.exit_code, c.exit_code);
    if (!c.rgb_after.empty()) {
      EXPECT_EQ(test::read_file(dir.file("pic.rgb")), std::vector<uint8_t>(c.rgb_after));
    }
  }
}

}  // namespace
}  // namespace taviren
