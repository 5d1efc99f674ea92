// Byte preservation: apart from its hint segments, a prepared file is its
// input byte for byte; older hints go wherever they stood, APP9 segments the
// viewer cannot use go with a note, every other segment stays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "prepare/prepare_run.h"
#include "support/jpeg_maker.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;

// Input and expectation are functions because the JPEG they are built from is split only inside
// the test. The same expected function serves both runs: with the new hint for --hint=palette, and
// with empty bytes for --strip.
struct Case {
  const char* name;
  // The input, and what the prepared file must be with the new hint h.
  std::function<Bytes(const test::SplitJpeg&)> input;
  std::function<Bytes(const test::SplitJpeg&, const Bytes& h)> expected;
  const char* note;  // "" when nothing is said
};

// With start 1 the bytes run 1, 4, 7 up to 142. The new hint's bytes are multiples of 17, so an
// old palette left in its place cannot pass for the new one.
Bytes palette_bytes(uint8_t start) {
  Bytes p;
  for (int i = 0; i < 48; ++i) p.push_back(static_cast<uint8_t>(start + 3 * i));
  return p;
}

// A pair table the viewer refuses: entry 16 * 2 + 5 is 17 off in green.
Bytes refused_pairs() {
  Bytes t(768, 0);
  // This is byte 3 * 37 + 1 = 112. Entries 2 * 17 and 5 * 17, the two plain colours, stay zero, so
  // their mean is 0 where the table says 17.
  t[3 * (16 * 2 + 5) + 1] = 17;
  return t;
}

// The rest after the first segment (a DQT, as libjpeg writes it) and before EOI.
size_t first_segment_end(const Bytes& rest) { return 2 + (size_t{rest[2]} << 8 | rest[3]); }
// before(b, at) and from(b, at) join up to b again; at must not exceed the size.
Bytes before(const Bytes& b, size_t at) { return Bytes(b.begin(), b.begin() + static_cast<long>(at)); }
Bytes from(const Bytes& b, size_t at) { return Bytes(b.begin() + static_cast<long>(at), b.end()); }

const Bytes kOther = test::segment(0xE9, test::text_bytes("OTHER program's data"));
// The length is given because the text holds a zero byte, which would otherwise end the string
// after JFXX.
const Bytes kJfxx = test::segment(0xE0, test::text_bytes(std::string("JFXX\0\x13", 6)));

// The expectations fix where the new hint goes: behind the leading APP0 segments, a second one
// included, and behind stray bytes that follow them, but ahead of 0xFF fill bytes and of a foreign
// APP9. A case's index names its file, so it also ties input, output and note together.
const std::vector<Case> kCases = {
    {"plain", [](auto& s) { return s.head + s.rest; }, [](auto& s, auto& h) { return s.head + h + s.rest; }, ""},
    {"old hint after APP0", [](auto& s) { return s.head + test::korva(0x04, palette_bytes(1)) + s.rest; },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, ""},
    {"old hint before APP0",
     [](auto& s) { return test::soi() + test::korva(0x08, Bytes(768, 9)) + from(s.head, 2) + s.rest; },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, ""},
    {"old hints among the tables and behind the scan",
     [](auto& s) {
       const size_t dqt = first_segment_end(s.rest);
       const Bytes scan = before(s.rest, s.rest.size() - 2);  // without EOI
       // One old hint stands between the first table and the next segment, the other between the
       // scan data and a fresh EOI. The expectation holds s.rest whole, so both gaps must close
       // without a byte lost.
       return s.head + before(scan, dqt) + test::korva(0x84) + from(scan, dqt) +
              test::korva(0x00, test::text_bytes("old")) + test::eoi();
     },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, ""},
    {"foreign APP9, second APP0, bytes after EOI",
     [](auto& s) { return s.head + kJfxx + kOther + s.rest + test::text_bytes("trailing"); },
     [](auto& s, auto& h) { return s.head + kJfxx + h + kOther + s.rest + test::text_bytes("trailing"); }, ""},
    {"bytes before SOI and between segments, which the viewer passes over",
     [](auto& s) { return test::text_bytes("junk") + s.head + Bytes{'x', 0xFF, 0x00, 'y'} + s.rest; },
     [](auto& s, auto& h) { return test::text_bytes("junk") + s.head + Bytes{'x', 0xFF, 0x00, 'y'} + h + s.rest; }, ""},
    {"fill bytes before a marker",
     [](auto& s) { return s.head + Bytes{0xFF, 0xFF} + s.rest; },
     [](auto& s, auto& h) { return s.head + h + Bytes{0xFF, 0xFF} + s.rest; }, ""},
    {"short KORVA palette", [](auto& s) { return s.head + test::korva(0x04, Bytes(10, 1)) + s.rest; },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, "dropped a KORVA palette of 10 bytes instead of 48"},
    {"KORVA without a code",
     [](auto& s) { return s.head + test::segment(0xE9, test::text_bytes(std::string("KORVA\0", 6))) + s.rest; },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, "dropped a KORVA segment without a code"},
    {"refused pair table", [](auto& s) { return s.head + test::korva(0x08, refused_pairs()) + s.rest; },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, "dropped a KORVA pair table that page switching cannot show"},
    {"APP9 longer than the viewer reads",
     [](auto& s) { return s.head + test::segment(0xE9, Bytes(5000, 'x')) + s.rest; },
     [](auto& s, auto& h) { return s.head + h + s.rest; }, "dropped an APP9 segment of 5000 bytes"},
};

// One run covers the whole table; outputs[k] belongs to kCases[k].
struct Prepared {
  test::RunResult run;
  std::vector<Bytes> outputs;
};

Prepared prepare_all(const test::TempDir& dir, const test::SplitJpeg& split, const std::string& how) {
  // substr(2) drops the leading dashes, so the outputs go to "hint=palette" and "strip" and the
  // second run does not overwrite the first.
  std::vector<std::string> args{how, "--out=" + dir.file(how.substr(2))};
  for (size_t k = 0; k < kCases.size(); ++k) args.push_back(dir.write("case" + std::to_string(k) + ".jpg", kCases[k].input(split)));
  Prepared p{test::run_prepare(args), {}};
  for (size_t k = 0; k < kCases.size(); ++k)
    p.outputs.push_back(test::read_file(dir.file(how.substr(2) + "/case" + std::to_string(k) + ".jpg")));
  return p;
}

TEST(SegmentBytes, OnlyHintsChangeWithPaletteAndWithStrip) {
  test::JpegRecipe recipe;
  recipe.width = 80;
  recipe.height = 48;
  const test::SplitJpeg split = test::split_after_app0(test::make_jpeg(recipe));
  test::TempDir dir;
  // The palette the viewer's own run chooses at the defaults, as its -f1 writes it.
  const test::ApiOutcome viewed = test::view_bytes(split.head + split.rest, {"-f1"}, dir.file("viewed.jpg"));
  // Two passes show that the viewer worked out the palette itself instead of taking it from a
  // hint.
  ASSERT_EQ(viewed.passes, 2);
  Bytes palette;
  // The file holds hardware levels and the hint wants bytes: level 15 becomes 255, level 7 becomes
  // 119.
  for (uint8_t v : test::read_file(dir.file("viewed.rgb"))) palette.push_back(static_cast<uint8_t>(17 * v));
  ASSERT_EQ(palette.size(), 48u);
  const Bytes h = test::korva(0x04, palette);

  // No viewer options are passed on here, so h must come from a run without any that affect the
  // palette.
  const Prepared hinted = prepare_all(dir, split, "--hint=palette");
  const Prepared stripped = prepare_all(dir, split, "--strip");
  EXPECT_EQ(hinted.run.exit_code, 0) << hinted.run.err;
  EXPECT_EQ(stripped.run.exit_code, 0) << stripped.run.err;
  for (size_t k = 0; k < kCases.size(); ++k) {
    const Case& c = kCases[k];
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(hinted.outputs[k] == c.expected(split, h));
    EXPECT_TRUE(stripped.outputs[k] == c.expected(split, {}));
    const std::string note = std::string("case") + std::to_string(k) + ".jpg: " + c.note;
    for (const Prepared* p : {&hinted, &stripped}) {
      // For a silent case the search text would be just the file name and a colon, which must not
      // turn up.
      if (*c.note != '\0') {
        EXPECT_NE(p->run.err.find(note), std::string::npos) << p->run.err;
      }
    }
    if (*c.note == '\0') {
      // The ".jpg" matters: "case1" alone would also match case10, which does have a note.
      EXPECT_EQ(hinted.run.err.find("case" + std::to_string(k) + ".jpg"), std::string::npos);
    }
  }
}

// The other kinds: each segment as the viewer reads it, and what it does.
TEST(SegmentBytes, EveryHintKindIsWrittenAsTheViewerReadsIt) {
  test::JpegRecipe recipe;
  recipe.width = 64;
  recipe.height = 32;
  const test::SplitJpeg split = test::split_after_app0(test::make_jpeg(recipe));
  test::TempDir dir;
  const std::string input = dir.write("in.jpg", split.head + split.rest);
  // The prepare runs below are given -p2 as well; with another routine the pair table could
  // differ.
  const test::ApiOutcome viewed = test::view_bytes(split.head + split.rest, {"-p2", "-f1"}, dir.file("viewed.jpg"));
  const std::vector<uint8_t> rgb = test::read_file(dir.file("viewed.rgb"));
  ASSERT_EQ(rgb.size(), 48u);
  // Entry 16 * i + j is the mean of colours i and j, rounded down: levels 1 and 2 give (17 + 34) /
  // 2 = 25. Equal indices give the colour itself, and the largest sum, 510, halves to 255.
  Bytes pairs;
  for (int i = 0; i < 16; ++i)
    for (int j = 0; j < 16; ++j)
      for (int c = 0; c < 3; ++c) pairs.push_back(static_cast<uint8_t>((17 * rgb[3 * i + c] + 17 * rgb[3 * j + c]) / 2));
  // Bytes above 0x7F and an escape sequence must come through the option, the segment and the
  // viewer's message unchanged.
  const std::string text = "Sunset, \x8E\x9F left; \x1B[31m red";
  struct Kind {
    const char* option;
    Bytes segment;
    std::string shown;  // in the viewer's messages at detail level 0
  };
  const Kind kinds[] = {
      {"--hint=pairs", test::korva(0x08, pairs), test::sjis("ＫＯＲＶＡ = ２５６色減色パレット情報があります。\n")},
      {"--hint=mono16", test::korva(0x84), test::sjis("ＫＯＲＶＡ = １６色への減色が禁止されています。モノクロで表示します。\n")},
      {"--hint=mono256", test::korva(0x88), test::sjis("ＫＯＲＶＡ = ２５６色への減色が禁止されています。モノクロで表示します。\n")},
      {"--hint=text:", test::korva(0x00, test::text_bytes(text) + Bytes{0}), test::sjis("ＫＯＲＶＡ = ") + text + "\n"},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.option);
    std::string option = k.option;
    // The text is added to a copy, so k.option stays short enough to name the output directory.
    if (option == "--hint=text:") option += text;
    const std::string out = dir.file(std::string("out") + k.option);
    const test::RunResult r = test::run_prepare({"-p2", option, "--out=" + out, input});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<uint8_t> prepared = test::read_file(out + "/in.jpg");
    EXPECT_TRUE(prepared == split.head + k.segment + split.rest);
    // No -p2 here: what is shown has to come from the hint in the file.
    const test::ApiOutcome shown = test::view_bytes(prepared, {});
    EXPECT_NE(shown.out.find(k.shown), std::string::npos);
    // A text hint carries no colours, so the number of passes is checked only for the other kinds.
    if (option != "--hint=text:" + text) {
      EXPECT_EQ(shown.passes, 1);
    }
  }
}

}  // namespace
}  // namespace taviren
