// Damaged files: every prefix of a few small pictures, every single-byte
// change of their headers, and random changes of their entropy-coded data,
// each run through the whole viewer in-process under several option sets;
// and option values at their edges. Whatever the damage, a run ends with
// exit code 0, 3 or 4 (2 for a refused option), and a run that ends with
// 2, 3 or 4 has just printed the message that says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/in_process_run.h"
#include "support/jpeg_maker.h"

namespace taviren {
namespace {

using test::InProcessResult;

struct Picture {
  const char* name;
  std::vector<uint8_t> bytes;
  size_t data_start;  // first byte after the scan header
  size_t data_end;    // the EOI marker
};

size_t after_scan_header(const std::vector<uint8_t>& f) {
  for (size_t i = 2; i + 3 < f.size();) {
    if (f[i] != 0xFF) return 0;
    const size_t length = static_cast<size_t>(f[i + 2] << 8 | f[i + 3]);
    if (f[i + 1] == 0xDA) return i + 2 + length;
    i += 2 + length;
  }
  return 0;
}

Picture picture(const char* name, const test::JpegRecipe& recipe) {
  Picture p{name, test::make_jpeg(recipe), 0, 0};
  p.data_start = after_scan_header(p.bytes);
  p.data_end = p.bytes.size() - 2;
  return p;
}

// Small, but each takes another road: colour with a prescan and 2x2
// sampling; grey with a restart marker after every MCU; colour with 2x1
// sampling, restarts and 16-bit quantisation tables.
const std::vector<Picture>& pictures() {
  static const std::vector<Picture> all = [] {
    test::JpegRecipe colour;
    colour.width = 24;
    colour.height = 16;
    colour.quality = 75;
    test::JpegRecipe grey;
    grey.width = 17;
    grey.height = 9;
    grey.components = 1;
    grey.restart_interval = 1;
    test::JpegRecipe wide;
    wide.width = 20;
    wide.height = 10;
    wide.sampling = {{{2, 1}, {1, 1}, {1, 1}}};
    wide.quality = 8;
    wide.force_baseline = false;
    wide.restart_interval = 2;
    wide.write_jfif = false;
    return std::vector<Picture>{picture("colour 2x2", colour), picture("grey, restarts", grey),
                                picture("colour 2x1, restarts, 16-bit tables", wide)};
  }();
  return all;
}

std::string describe(const Picture& p, const char* options, const char* what, size_t n) {
  std::ostringstream s;
  s << p.name << " " << options << what << n;
  return s.str();
}

// Damaged files run by the current test, and how they ended, printed at its
// end.
int damaged_runs = 0;
int ended_with[5];

struct CountRuns {
  CountRuns() {
    damaged_runs = 0;
    for (int& n : ended_with) n = 0;
  }
  ~CountRuns() {
    std::printf("damaged files run: %d (exit 0: %d, 2: %d, 3: %d, 4: %d)\n", damaged_runs, ended_with[0],
                ended_with[2], ended_with[3], ended_with[4]);
  }
};

// The outcome every damaged file must have: one of the allowed codes, and
// for 2, 3 and 4 a failure message as the last line.
void expect_clean_end(const InProcessResult& r, std::initializer_list<int> allowed, const std::string& what) {
  ++damaged_runs;
  if (r.exit_code >= 0 && r.exit_code <= 4) ++ended_with[r.exit_code];
  bool ok = false;
  for (int code : allowed) ok = ok || r.exit_code == code;
  EXPECT_TRUE(ok) << what << ": exit code " << r.exit_code;
  if (r.exit_code >= 2 && r.exit_code <= 4) {
    EXPECT_NE(test::failure_message_at_end(r.out), "") << what << ": ends without its message: ["
                                                       << test::last_line(r.out) << "]";
  }
}

// "--decoded" writes the decoded picture as the port does, through the
// strip observer.
const char* const kOptionSets[] = {"-i0", "-i0 -m1 --decoded", "-i0 -m8 --decoded", "-i5 -m2 -p0 --decoded"};

TEST(Damage, EveryPrefixEndsWithTheEarlyEndMessage) {
  test::InProcessViewer viewer;
  const CountRuns count;
  for (const Picture& p : pictures())
    for (const char* options : kOptionSets) {
      const InProcessResult whole = viewer.run(options, p.bytes);
      EXPECT_EQ(whole.exit_code, 0) << p.name << " " << options << ":\n" << whole.out;
      EXPECT_EQ(whole.decoded, std::string(options).find("--decoded") != std::string::npos) << p.name << " " << options;
      for (size_t n = 0; n < p.bytes.size(); ++n) {
        const std::vector<uint8_t> prefix(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n));
        const InProcessResult r = viewer.run(options, prefix);
        const std::string what = describe(p, options, ", first ", n);
        // Only the end marker, and entropy-coded padding the decoder never
        // asks for, may be missing from a file that still shows whole.
        if (n + 2 >= p.data_end && r.exit_code == 0) {
          ++damaged_runs;
          ++ended_with[0];
          continue;
        }
        expect_clean_end(r, {3}, what);
        EXPECT_EQ(test::failure_message_at_end(r.out), "jpeg_ended_early") << what << ": " << test::last_line(r.out);
      }
    }
}

TEST(Damage, EverySingleByteChangeOfTheHeaders) {
  test::InProcessViewer viewer;
  const CountRuns count;
  for (const Picture& p : pictures()) {
    ASSERT_GT(p.data_start, 0u) << p.name;
    for (const char* options : {"-i0", "-i5 -m2 -p0 --decoded"})
      for (size_t i = 0; i < p.data_start; ++i) {
        const uint8_t x = p.bytes[i];
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(x ^ 0x80), uint8_t(x + 1)}) {
          if (value == x) continue;
          std::vector<uint8_t> damaged = p.bytes;
          damaged[i] = value;
          expect_clean_end(viewer.run(options, damaged), {0, 3, 4},
                           describe(p, options, ", byte ", i) + " = " + std::to_string(value));
        }
      }
  }
}

TEST(Damage, RandomChangesOfTheEntropyCodedData) {
  test::InProcessViewer viewer;
  const CountRuns count;
  std::mt19937 random(8);  // fixed: the same files on every run
  for (const Picture& p : pictures())
    for (const char* options : kOptionSets)
      for (int file = 0; file < 150; ++file) {
        std::vector<uint8_t> damaged = p.bytes;
        const size_t span = p.data_end - p.data_start;
        const int changes = 1 + static_cast<int>(random() % 4);
        std::ostringstream what;
        what << describe(p, options, ", file ", static_cast<size_t>(file)) << ", bytes changed:";
        for (int c = 0; c < changes; ++c) {
          const size_t at = p.data_start + random() % span;
          damaged[at] = static_cast<uint8_t>(random());
          what << " " << at;
        }
        expect_clean_end(viewer.run(options, damaged), {0, 3}, what.str());
      }
}


// Not a damaged file but damaged settings: every option at the edges of a
// 16-bit value and around the values it knows, on an intact picture. A
// value the parser refuses ends with exit code 2 and its message.
TEST(Damage, OptionValuesAtTheirEdges) {
  test::InProcessViewer viewer;
  const CountRuns count;
  const Picture& p = pictures()[0];
  for (const char letter : std::string("mocpsewvjfi"))
    for (const char* value : {"0", "1", "2", "3", "7", "8", "9", "-1", "32767", "-32768", "32768", "65535", "99999", ""}) {
      const std::string option = std::string("-") + letter + value;
      for (const char* rest : {"-i0", "-i0 -m2", "-i0 -m8"}) {
        const std::string options = std::string(rest) + " " + option;  // last, so that it counts
        expect_clean_end(viewer.run(options, p.bytes), {0, 2, 3, 4}, options);
      }
    }
}

}  // namespace
}  // namespace taviren
