// Damaged files: every prefix of a few small pictures, every single-byte
// change of their headers, and random changes of their entropy-coded data,
// each run through the whole viewer in-process under several option sets;
// and option values at their edges. Whatever the damage, a run ends with
// exit code 0, 3 or 4, and a run that ends with 3 or 4 has just printed the
// message that says why.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/in_process_run.h"
#include "support/jpeg_maker.h"
#include "support/run_binary.h"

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

// The outcome every damaged file must have: one of the allowed codes, and
// for 2, 3 and 4 a failure message as the last line.
void expect_clean_end(const InProcessResult& r, std::initializer_list<int> allowed, const std::string& what) {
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
        if (n + 2 >= p.data_end && r.exit_code == 0) continue;
        expect_clean_end(r, {3}, what);
        EXPECT_EQ(test::failure_message_at_end(r.out), "jpeg_ended_early") << what << ": " << test::last_line(r.out);
      }
    }
}

// Some changes are harmless, others end the run with exit code 3 or 4; each
// of the three happens, or the changes miss a road.
TEST(Damage, EverySingleByteChangeOfTheHeaders) {
  test::InProcessViewer viewer;
  std::set<int> endings;
  for (const Picture& p : pictures()) {
    ASSERT_GT(p.data_start, 0u) << p.name;
    for (const char* options : {"-i0", "-i5 -m2 -p0 --decoded"})
      for (size_t i = 0; i < p.data_start; ++i) {
        const uint8_t x = p.bytes[i];
        for (const uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t(x ^ 0x80), uint8_t(x + 1)}) {
          if (value == x) continue;
          std::vector<uint8_t> damaged = p.bytes;
          damaged[i] = value;
          const InProcessResult r = viewer.run(options, damaged);
          expect_clean_end(r, {0, 3, 4}, describe(p, options, ", byte ", i) + " = " + std::to_string(value));
          endings.insert(r.exit_code);
        }
      }
  }
  EXPECT_EQ(endings, (std::set<int>{0, 3, 4}));
}

TEST(Damage, RandomChangesOfTheEntropyCodedData) {
  test::InProcessViewer viewer;
  std::set<int> endings;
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
        const InProcessResult r = viewer.run(options, damaged);
        expect_clean_end(r, {0, 3}, what.str());
        endings.insert(r.exit_code);
      }
  EXPECT_EQ(endings, (std::set<int>{0, 3}));
}


// A fitted run decodes the whole picture in its first pass, where another
// colour run reads only the DC values: the same bits, so a damaged file ends
// both where it ends the other, with the same messages and exit code (and a
// picture only when the first pass got through).
TEST(Damage, FittedRunsEndWhereOtherRunsEnd) {
  test::InProcessViewer viewer;
  std::mt19937 random(26);
  std::set<int> endings;
  const Picture& p = pictures()[0];
  for (const char* options : {"-i0", "-i2 -m2"}) {
    const std::string fitted = std::string(options) + " --fit";
    for (size_t n = p.data_start; n < p.bytes.size(); ++n) {
      const std::vector<uint8_t> prefix(p.bytes.begin(), p.bytes.begin() + static_cast<long>(n));
      const InProcessResult r = viewer.run(fitted, prefix);
      const InProcessResult other = viewer.run(options, prefix);
      EXPECT_EQ(r.exit_code, other.exit_code) << describe(p, options, ", first ", n);
      EXPECT_EQ(r.out, other.out) << describe(p, options, ", first ", n);
      endings.insert(r.exit_code);
    }
    for (int file = 0; file < 150; ++file) {
      std::vector<uint8_t> damaged = p.bytes;
      for (int c = 0; c < 2; ++c) damaged[p.data_start + random() % (p.data_end - p.data_start)] = static_cast<uint8_t>(random());
      const InProcessResult r = viewer.run(fitted, damaged);
      const InProcessResult other = viewer.run(options, damaged);
      EXPECT_EQ(r.exit_code, other.exit_code) << describe(p, options, ", file ", static_cast<size_t>(file));
      EXPECT_EQ(r.out, other.out) << describe(p, options, ", file ", static_cast<size_t>(file));
      endings.insert(r.exit_code);
    }
  }
  EXPECT_EQ(endings, (std::set<int>{0, 3}));
}

// Not a damaged file but damaged settings: every option at the edges of a
// 16-bit value and around the values it knows, on an intact picture, last on
// the line so that it counts, after options that prescan the picture (-i0,
// -i0 -m2) and options that do not (-i0 -m8). Digits beyond 16 bits wrap
// (32768 and 99999 are negative, 65535 is -1). A refused value ends with
// exit code 2 and the message that names it before the file is opened; -i
// takes a missing or negative value as 1.
TEST(Damage, OptionValuesAtTheirEdges) {
  // What a run that shows the picture printed after its file-name line: all
  // of it, or how the long reports of the higher detail levels end.
  struct Printed {
    std::string text;
    bool whole = true;
  };
  const auto ending = [](const std::string& text) { return Printed{text, false}; };
  const std::string size = test::sjis("画像サイズ = 24 X 16\n");
  const std::string prescan =
      test::sjis("パレット情報がありませんので、画像をプレスキャンします。\nアナログパレットを最適化します。\n");
  const std::string segments = test::sjis(
      "SOI :\nAPP0: length=14\nDQT : length=65\nDQT : length=65\nSOF0: Baseline DCT\n    : 画像サイズ 24 X 16\n"
      "    : コンポーネント数 3\nDHT : length=29\nDHT : length=179\nDHT : length=29\nDHT : length=179\n"
      "SOS : Baseline scan\n");
  const std::string last_palette_entry = "Palette 15 = (136,119, 68)\n";
  const Printed prescanned{size + prescan};
  const Printed not_prescanned{size};
  const Printed segments_prescanned{segments + prescan + "EOI :\n"};
  const Printed segments_alone{segments + "EOI :\n"};
  const Printed details_with_palette = ending(last_palette_entry + "EOI :\n");
  const Printed details_alone = ending("    : Interleave\nEOI :\n");
  const Printed statistics_with_palette =
      ending(last_palette_entry + "EOI :\n" + test::sjis("疑似20パレットを使用します。\n"));
  const Printed statistics_alone = ending("    : Interleave\n" + test::sjis("疑似1パレットを使用します。\n") + "EOI :\n");

  const struct {
    std::vector<std::string> options;
    int exit_code;   // 2: refused, with the message that names the option
    Printed colour;  // after -i0 and after -i0 -m2
    Printed eighth;  // after -i0 -m8
  } cases[] = {
      {{"-m0", "-m2"}, 0, prescanned, prescanned},
      {{"-m1", "-m8"}, 0, not_prescanned, not_prescanned},
      {{"-m3", "-m7", "-m9", "-m-1", "-m32767", "-m-32768", "-m32768", "-m65535", "-m99999", "-m"}, 2, {}, {}},
      {{"-o0", "-o1", "-o2", "-o3", "-o7", "-o8", "-o9", "-o-1", "-o32767", "-o-32768", "-o32768", "-o65535", "-o99999"},
       0, prescanned, not_prescanned},
      {{"-o"}, 2, {}, {}},
      {{"-c0", "-c1", "-c2"}, 0, prescanned, not_prescanned},
      {{"-c3", "-c7", "-c8", "-c9", "-c-1", "-c32767", "-c-32768", "-c32768", "-c65535", "-c99999", "-c"}, 2, {}, {}},
      // The palette file instead of the prescan.
      {{"-p0"}, 0, not_prescanned, not_prescanned},
      {{"-p1", "-p2", "-p3"}, 0, prescanned, not_prescanned},
      {{"-p7", "-p8", "-p9", "-p-1", "-p32767", "-p-32768", "-p32768", "-p65535", "-p99999", "-p"}, 2, {}, {}},
      {{"-s0", "-s1", "-s2"}, 0, prescanned, not_prescanned},
      {{"-s3", "-s7", "-s8", "-s9", "-s-1", "-s32767", "-s-32768", "-s32768", "-s65535", "-s99999", "-s"}, 2, {}, {}},
      {{"-e0", "-e1", "-e2", "-e3", "-e7", "-e8", "-e9", "-e32767"}, 0, prescanned, not_prescanned},
      {{"-e-1", "-e-32768", "-e32768", "-e65535", "-e99999", "-e"}, 2, {}, {}},
      {{"-w0", "-w1", "-w2", "-w3", "-w7", "-w8", "-w9", "-w32767"}, 0, prescanned, not_prescanned},
      {{"-w-1", "-w-32768", "-w32768", "-w65535", "-w99999", "-w"}, 2, {}, {}},
      {{"-v0", "-v1", "-v2", "-v3", "-v7", "-v8", "-v9", "-v32767"}, 0, prescanned, not_prescanned},
      {{"-v-1", "-v-32768", "-v32768", "-v65535", "-v99999", "-v"}, 2, {}, {}},
      {{"-j32767"}, 0, prescanned, not_prescanned},
      {{"-j0", "-j1", "-j2", "-j3", "-j7", "-j8", "-j9", "-j-1", "-j-32768", "-j32768", "-j65535", "-j99999", "-j"},
       2, {}, {}},
      {{"-f0", "-f1"}, 0, prescanned, not_prescanned},
      {{"-f2", "-f3", "-f7", "-f8", "-f9", "-f-1", "-f32767", "-f-32768", "-f32768", "-f65535", "-f99999", "-f"},
       2, {}, {}},
      // Levels 0 and 1 differ only in the key wait at the end, which prints
      // nothing here.
      {{"-i0", "-i1", "-i-1", "-i-32768", "-i32768", "-i65535", "-i99999", "-i"}, 0, prescanned, not_prescanned},
      {{"-i2"}, 0, segments_prescanned, segments_alone},
      {{"-i3"}, 0, details_with_palette, details_alone},
      {{"-i7", "-i8", "-i9", "-i32767"}, 0, statistics_with_palette, statistics_alone},
  };
  const struct {
    const char* options;
    bool eighth;
  } before[] = {{"-i0", false}, {"-i0 -m2", false}, {"-i0 -m8", true}};

  test::InProcessViewer viewer;
  const std::string head = test::output_head(viewer.picture);
  const Picture& p = pictures()[0];
  for (const auto& c : cases)
    for (const std::string& option : c.options)
      for (const auto& b : before) {
        const std::string options = std::string(b.options) + " " + option;
        const InProcessResult r = viewer.run(options, p.bytes);
        EXPECT_EQ(r.exit_code, c.exit_code) << options;
        if (c.exit_code == 2) {
          EXPECT_EQ(r.out, test::kBanner + test::sjis("パラメタ（" + option + "）の指定が間違っています．\n")) << options;
          continue;
        }
        const Printed& printed = b.eighth ? c.eighth : c.colour;
        if (printed.whole) {
          EXPECT_EQ(r.out, head + printed.text) << options;
        } else {
          EXPECT_TRUE(r.out.starts_with(head) && r.out.ends_with(printed.text)) << options << ":\n" << r.out;
        }
      }
}

}  // namespace
}  // namespace taviren
