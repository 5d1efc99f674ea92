// The extremes of what the headers allow: the largest frame (32767 x 32767,
// 4x4 sampling, 16-bit quantisation tables) and the smallest (1 x 1), in
// every mode. The viewer keeps one MCU row, so a huge frame needs little
// memory, and one with little data behind it ends at once with the early-end
// message.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/header_bytes.h"
#include "support/jpeg_maker.h"
#include "support/png_read.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;

struct Measured {
  int exit_code = -1;
  long peak_kb = 0;  // largest resident size of the run
  double seconds = 0;
  std::string out;
};

// GNU time reports the peak resident size of the program it starts; the
// test's own children would count the test's memory from before their exec.
constexpr char kTime[] = "/usr/bin/time";

// Runs the binary under GNU time when that is installed (peak_kb stays 0
// otherwise).
Measured run_measured(const std::vector<std::string>& args, const test::TempDir& dir) {
  const std::string out_file = dir.file("stdout.txt");
  const std::string peak_file = dir.file("peak.txt");
  const bool timed = access(kTime, X_OK) == 0;
  std::remove(peak_file.c_str());
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDONLY);
    const int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(null, 0);
    dup2(out, 1);
    std::vector<char*> argv;
    if (timed)
      for (const char* a : {kTime, "-f", "%M", "-o", peak_file.c_str()}) argv.push_back(const_cast<char*>(a));
    argv.push_back(const_cast<char*>(TAVIREN_BINARY));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    test::pin_locale();
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Measured m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const std::vector<uint8_t> out = test::read_file(out_file);
  m.out.assign(out.begin(), out.end());
  if (timed) {
    // "Command exited with non-zero status 3" comes first when it did.
    const std::vector<uint8_t> report = test::read_file(peak_file);
    std::string text(report.begin(), report.end());
    const size_t last = text.find_last_of("0123456789");
    const size_t first = text.find_last_not_of("0123456789", last);
    if (last != std::string::npos) m.peak_kb = std::stol(text.substr(first == std::string::npos ? 0 : first + 1));
  }
  return m;
}

// Four quantisation tables of 16-bit values, all at the largest value.
Bytes four_wide_tables() {
  Bytes payload;
  for (uint8_t t = 0; t < 4; ++t) {
    payload.push_back(static_cast<uint8_t>(0x10 | t));
    for (int i = 0; i < 64; ++i) payload = payload + Bytes{0xFF, 0xFF};
  }
  return test::segment(0xDB, payload);
}

// Huffman tables whose shortest codes say "difference 0" and "end of
// block", so that a run of zero bytes is a valid scan of flat blocks, two
// bits a block.
Bytes flat_huffman_tables() {
  Bytes dht;
  for (uint8_t id : {0x00, 0x01, 0x10, 0x11}) dht = dht + Bytes{id, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return test::segment(0xC4, dht);
}

struct HugeFrame {
  const char* name;
  std::vector<test::FrameComponent> components;
};

// The file ends after the given amount of entropy-coded data, without EOI.
Bytes huge_file(const HugeFrame& f, size_t data_bytes) {
  std::vector<test::ScanEntry> scan;
  for (const test::FrameComponent& c : f.components)
    scan.push_back({c.id, static_cast<uint8_t>(c.quant_table == 1 ? 0x00 : 0x11)});
  return test::soi() + four_wide_tables() + flat_huffman_tables() +
         test::frame_header(0xC1, 8, 32767, 32767, f.components) + test::scan_header(scan) + Bytes(data_bytes, 0x00);
}

const HugeFrame kHugeFrames[] = {
    {"colour, all 4x4", {{1, 0x44, 1}, {2, 0x44, 2}, {3, 0x44, 3}}},
    {"colour, 4x4 1x1 1x1", {{1, 0x44, 1}, {2, 0x11, 2}, {3, 0x11, 3}}},
    {"grey 4x4", {{1, 0x44, 1}}},
};

const char* const kModes[] = {"-m0", "-m1", "-m2", "-m8", "-p0"};

// Memory for one MCU row of the widest frame is 32768 x 32 x 3 bytes, about
// 3 MB; a whole frame would be 3 GB. The bound leaves room for the
// sanitizers' own memory.
constexpr long kPeakBoundKb = 256 * 1024;

TEST(Limits, HugeFramesWithLittleDataEndEarlyInBoundedMemory) {
  test::TempDir dir;
  dir.write("huge.rgb", Bytes(48, 0x07));
  const bool timed = access(kTime, X_OK) == 0;
  for (const HugeFrame& f : kHugeFrames)
    for (const char* mode : kModes)
      // A few blocks only, and two whole MCU rows of the widest picture
      // (1024 MCUs of up to 48 blocks of two bits), so that the strip is
      // converted and drawn at full width.
      for (const size_t data : {size_t{64}, size_t{2 * 1024 * 48 * 2 / 8 + 100}}) {
        const std::string name = dir.write("huge.jpg", huge_file(f, data));
        const Measured m = run_measured({"-i0", mode, "--pages=" + dir.file("p"), "--decoded=" + dir.file("d.png"), name}, dir);
        const std::string what = std::string(f.name) + " " + mode + ", " + std::to_string(data) + " data bytes";
        EXPECT_EQ(m.exit_code, 3) << what;
        EXPECT_NE(m.out.find(test::sjis("ＪＰＥＧファイルが途中で終りました。\n")), std::string::npos) << what;
        EXPECT_LT(m.seconds, 20.0) << what;
        // Without GNU time nothing is measured; with it, every run is.
        if (timed) {
          EXPECT_GT(m.peak_kb, 0) << what << ": no peak resident size read from " << kTime;
        }
        EXPECT_LT(m.peak_kb, kPeakBoundKb) << what;
      }
}

// 1 x 1 pictures in every sampling the frame allows for it, in every mode:
// shown whole, the decoded picture one pixel.
TEST(Limits, OnePixelPicturesInEveryMode) {
  test::TempDir dir;
  dir.write("one.rgb", Bytes(48, 0x0A));
  std::vector<std::pair<std::string, Bytes>> files;
  for (const test::Sampling s : {test::Sampling{1, 1}, test::Sampling{2, 2}, test::Sampling{4, 1}, test::Sampling{1, 4}}) {
    test::JpegRecipe recipe;
    recipe.width = recipe.height = 1;
    recipe.sampling = {{s, {1, 1}, {1, 1}}};
    files.push_back({"colour " + std::to_string(s.h) + "x" + std::to_string(s.v), test::make_jpeg(recipe)});
  }
  test::JpegRecipe grey;
  grey.width = grey.height = 1;
  grey.components = 1;
  files.push_back({"grey", test::make_jpeg(grey)});
  // 4x4 sampling of every component, by hand: one MCU of 48 flat blocks.
  files.push_back({"colour all 4x4",
                   test::soi() + four_wide_tables() + flat_huffman_tables() +
                       test::frame_header(0xC1, 8, 1, 1, {{1, 0x44, 1}, {2, 0x44, 2}, {3, 0x44, 3}}) +
                       test::scan_header({{1, 0x00}, {2, 0x11}, {3, 0x11}}) + Bytes(12, 0x00) + test::eoi()});
  for (const auto& [label, bytes] : files)
    for (const char* mode : {"-m0", "-m1", "-m2", "-m8", "-p0", "-p1", "-p6"}) {
      const std::string name = dir.write("one.jpg", bytes);
      const std::string what = label + " " + mode;
      const test::RunResult r =
          test::run_taviren({"-i0", mode, "--pages=" + dir.file("p"), "--decoded=" + dir.file("d.png"), name});
      EXPECT_EQ(r.exit_code, 0) << what << "\n" << r.out;
      const test::PngImage decoded = test::read_png(dir.file("d.png"));
      EXPECT_EQ(decoded.width, 1) << what;
      EXPECT_EQ(decoded.height, 1) << what;
      EXPECT_EQ(test::read_png(dir.file("p-0.png")).width, 640) << what;
    }
}

}  // namespace
}  // namespace taviren
