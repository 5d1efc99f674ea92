// APP0, APP9 (KORVA palette hints) and COM: what each reports at each detail
// level, what a palette hint changes, and that no segment takes bytes from
// beyond its own length.
//
// The files are SOI, segments, EOI: without a frame the walk ends with
// "画像のないデータです。", which also shows how many passes ran (a colour
// run at -m0 without a known palette reads the file twice).
#include "jpeg/app_segments.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "driver/run_state.h"
#include "driver/settings.h"
#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/decode_stage.h"
#include "support/kernel_levels.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;
using test::eoi;
using test::segment;
using test::sjis;
using test::soi;
using test::text_bytes;

// The second byte of each JPEG marker, the one that follows 0xFF.
constexpr uint8_t kApp0 = 0xE0, kApp9 = 0xE9, kCom = 0xFE;

using test::kBanner;

// The payload is the five letters, a zero byte and the code, so 7 bytes come before the data. The
// reports count payload only: a palette of 48 bytes gives length=55, a pair table of 768 gives
// length=775, and a code alone gives length=7.
Bytes korva(uint8_t code, const Bytes& data = {}) {
  return segment(kApp9, Bytes{'K', 'O', 'R', 'V', 'A', 0, code} + data);
}

// Sixteen colours with every channel different, bytes above 15 * 17 included.
std::array<Rgb8, 16> hint_colors() {
  // No value wraps: red runs from 1 to 241 and green from 250 down to 55, while blue is reduced
  // modulo 256. Entry 5 is (81, 185, 99). Within an entry the three channels always differ, so a
  // parser that swapped two of them would be caught.
  std::array<Rgb8, 16> p{};
  for (int i = 0; i < 16; ++i)
    p[static_cast<size_t>(i)] = {static_cast<uint8_t>(16 * i + 1), static_cast<uint8_t>(250 - 13 * i),
                                 static_cast<uint8_t>((i * 71) % 256)};
  return p;
}

// Three bytes an entry in the order red, green, blue, 48 in all, which is the least that code 0x04
// needs.
Bytes palette_bytes(const std::array<Rgb8, 16>& p) {
  Bytes out;
  for (const Rgb8& e : p) out = out + Bytes{e.red, e.green, e.blue};
  return out;
}

// A pair table whose mixed entries are the truncated means of the diagonal;
// `nudge` is added to one channel of one entry.
Bytes pair_table(const std::array<Rgb8, 16>& p, int entry = -1, int channel = 0, int nudge = 0) {
  // Entry 16 * i + j is the mean of colours i and j, 256 entries of three bytes. On the diagonal
  // (a + a) / 2 gives the colour back exactly, which is why the palette can be read from there.
  // The default entry of -1 matches no index, so the table stays unchanged.
  Bytes out;
  for (int i = 0; i < 16; ++i) {
    for (int j = 0; j < 16; ++j) {
      const Rgb8& a = p[static_cast<size_t>(i)];
      const Rgb8& b = p[static_cast<size_t>(j)];
      int m[3] = {(a.red + b.red) / 2, (a.green + b.green) / 2, (a.blue + b.blue) / 2};
      // Only entry (i, j) moves; its mirror (j, i) keeps the true mean. The sum must stay within 0
      // to 255, or the cast to a byte below wraps it.
      if (16 * i + j == entry) m[channel] += nudge;
      out = out + Bytes{static_cast<uint8_t>(m[0]), static_cast<uint8_t>(m[1]), static_cast<uint8_t>(m[2])};
    }
  }
  return out;
}

// The sixteen palette lines of detail level 3.
std::string palette_lines(const std::array<Rgb8, 16>& p) {
  std::string out;
  for (int i = 0; i < 16; ++i) {
    char line[64];
    const Rgb8& e = p[static_cast<size_t>(i)];
    // The number printed is the byte offset of the entry in the palette, not its index: 0, 3, 6 up
    // to 45. The widths are minimums, so entry 1 of hint_colors() prints as " 3 = (17,237,71)".
    std::snprintf(line, sizeof line, "    : %2d = (%2d,%2d,%2d)\n", 3 * i, e.red, e.green, e.blue);
    out += line;
  }
  return out;
}

// One file and the run expected of it. In the tables below the expected text ends with "\a" from
// -i1 up and has none at -i0, except where the run fails.
struct FileCase {
  const char* what;
  Bytes segments;  // between SOI and EOI
  std::vector<std::string> options;
  std::string expected;  // after the file-name line
  int exit_code;
};

// All cases share one directory and one file name, so they must run one after the other. The trace
// names the case that failed.
void run_cases(const std::vector<FileCase>& cases) {
  test::TempDir dir;
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.what);
    test::expect_file_run(dir, "seg.jpg", soi() + c.segments + eoi(), c.options, c.expected, c.exit_code);
  }
}

// The count of end messages tells whether the hint was taken. A usable palette, or a switch to
// monochrome, lets the run finish in one pass; a refused, unknown or unrelated segment leaves a
// colour run without a palette and gives the message twice.
TEST(PaletteHint, NotesEffectsAndPasses) {
  const std::string none = sjis("画像のないデータです。\n");
  // Both passes reach EOI without a frame, so each prints the message.
  const std::string twice = none + none;
  const auto colors = hint_colors();
  const Bytes palette = palette_bytes(colors);
  // Entry 16 * 2 + 5 in green: 16 off the mean still shows, 17 off does not.
  const Bytes pairs_16_off = pair_table(colors, 16 * 2 + 5, 1, 16);
  // The mean of greens 224 and 185 is 204, and the table holds 221 instead.
  const Bytes pairs_17_off = pair_table(colors, 16 * 2 + 5, 1, 17);
  // The same distance downwards, in another channel: reds 145 and 49 have the mean 97, and the
  // table holds 80. A check that forgot the sign of the difference would let this one through.
  const Bytes pairs_17_under = pair_table(colors, 16 * 9 + 3, 0, -17);
  const std::string refused = sjis("ＫＯＲＶＡ = ＶＲＡＭ切換方式では扱えません。\n");
  // This note comes before the means are checked, so a refused table prints it too, followed by
  // the refusal.
  const std::string pairs_note = sjis("ＫＯＲＶＡ = ２５６色減色パレット情報があります。\n");
  // The limit for APP9 counts the whole payload: 4096 bytes pass, the 7 leading bytes included,
  // while 4097 end the run with exit code 3 before any end message. The note for an unknown code
  // has no line end, so the first end message follows on the same line.
  run_cases({
      {"palette at level 0: one note, one pass",
       korva(0x04, palette),
       {"-i0"},
       sjis("ＫＯＲＶＡ = １６色減色パレット情報があります。\n") + none,
       0},
      {"palette at level 3",
       korva(0x04, palette),
       {"-i3"},
       "SOI :\nAPP9: length=55\n    : KORVA code = 4\n" + sjis("    : １６色減色パレット情報があります。\n") +
           palette_lines(colors) + none + "\a",
       0},
      {"pair table at level 3: the diagonal is the palette",
       korva(0x08, pair_table(colors)),
       {"-i3"},
       "SOI :\nAPP9: length=775\n    : KORVA code = 8\n" + sjis("    : ２５６色減色パレット情報があります。\n") +
           palette_lines(colors) + none + "\a",
       0},
      {"pair entry 16 off passes", korva(0x08, pairs_16_off), {"-i0"}, pairs_note + none, 0},
      {"pair entry 17 off is refused, two passes", korva(0x08, pairs_17_off), {"-i0"}, pairs_note + refused + twice, 0},
      {"pair entry 17 under is refused",
       korva(0x08, pairs_17_under),
       {"-i2"},
       "SOI :\nAPP9: length=775\n" + sjis("    : ２５６色減色パレット情報があります。\n") +
           sjis("    : ＶＲＡＭ切換方式では扱えません。\n") + twice + "\a",
       0},
      {"colour space changes nothing", korva(0x80), {"-i0"}, sjis("ＫＯＲＶＡ = 色空間情報があります。\n") + twice, 0},
      {"no 16-colour reduction: monochrome, one pass",
       korva(0x84),
       {"-i0", "-m2"},
       sjis("ＫＯＲＶＡ = １６色への減色が禁止されています。モノクロで表示します。\n") + none,
       0},
      {"no 256-colour reduction: monochrome, one pass",
       korva(0x88),
       {"-i2"},
       "SOI :\nAPP9: length=7\n" + sjis("    : ２５６色への減色が禁止されています。モノクロで表示します。\n") + none +
           "\a",
       0},
      {"unknown code: no line end", korva(0x42), {"-i0"}, sjis("    : 未知のKORVA codeです。") + twice, 0},
      {"text at level 1", korva(0x00, text_bytes("HELLO")), {"-i1"}, sjis("ＫＯＲＶＡ = HELLO\n") + twice + "\a", 0},
      // The text ends at its zero byte, or at the segment's end.
      {"text at level 2, zero inside",
       korva(0x00, text_bytes("HI") + Bytes{0} + text_bytes("X")),
       {"-i2"},
       "SOI :\nAPP9: length=11\n    : HI\n" + twice + "\a",
       0},
      {"foreign APP9 silent below level 3",
       segment(kApp9, text_bytes("OTHER")),
       {"-i2"},
       "SOI :\nAPP9: length=5\n" + twice + "\a",
       0},
      {"foreign APP9 at level 3",
       segment(kApp9, text_bytes("KORVB") + Bytes{0, 0x04} + palette),
       {"-i3"},
       "SOI :\nAPP9: length=55\n" + sjis("    : 未知の形式です。KORVAフォーマットではありません。\n") + twice + "\a",
       0},
      {"APP9 longer than the work area",
       segment(kApp9, Bytes(4097, 0)),
       {"-i0"},
       sjis("パラメタ域が長すぎます(4097)。\n"),
       3},
      {"APP9 of 4096 bytes is accepted",
       korva(0x80, Bytes(4096 - 7, 0x55)),
       {"-i0"},
       sjis("ＫＯＲＶＡ = 色空間情報があります。\n") + twice,
       0},
  });
}

// A payload shorter than its code needs is ignored after the lines that the
// bytes it does hold allow; scratch still holds a complete hint from the
// comment before it, which must not be taken.
TEST(PaletteHint, ShortPayloadsTakeNothingFromBeyondTheSegment) {
  // Each case here must end in two passes: a single one would mean that a palette had been taken
  // from old bytes.
  const std::string none = sjis("画像のないデータです。\n");
  const std::string twice = none + none;
  // A complete, valid hint of 55 bytes, the same payload that korva(0x04, ...) would build.
  const Bytes full = Bytes{'K', 'O', 'R', 'V', 'A', 0, 0x04} + palette_bytes(hint_colors());
  // Sent as a comment, it is only text to the program, but its bytes pass through the work area
  // just before the short APP9 is read.
  const Bytes stale = segment(kCom, full);
  // The comment's text stops at the zero byte after the five letters, so the code and the palette
  // are not printed.
  const std::string comment = sjis("コメント域 = KORVA\n");
  const std::string com_report = "COM : length=55\n    : KORVA\n";
  // The identifier includes its zero byte: five letters alone count as a foreign format, while six
  // bytes are recognised and merely lack a code.
  const std::string not_korva = sjis("    : 未知の形式です。KORVAフォーマットではありません。\n");
  // 47 and 767 bytes are one short of 48 and 768. At -i3 the short palette still prints its code
  // line, since the code byte is inside the segment; the line announcing a palette must not
  // appear.
  run_cases({
      {"identifier cut to five bytes",
       stale + segment(kApp9, text_bytes("KORVA")),
       {"-i3"},
       "SOI :\n" + com_report + "APP9: length=5\n" + not_korva + twice + "\a",
       0},
      {"identifier without code",
       stale + segment(kApp9, Bytes{'K', 'O', 'R', 'V', 'A', 0}),
       {"-i3"},
       "SOI :\n" + com_report + "APP9: length=6\n" + twice + "\a",
       0},
      {"palette code without palette", stale + korva(0x04), {"-i0"}, comment + twice, 0},
      {"palette one byte short",
       korva(0x04, Bytes(47, 0x11)),
       {"-i3"},
       "SOI :\nAPP9: length=54\n    : KORVA code = 4\n" + twice + "\a",
       0},
      {"pair table one byte short", korva(0x08, Bytes(767, 0x11)), {"-i0"}, twice, 0},
      {"empty APP9", segment(kApp9, {}), {"-i3"}, "SOI :\nAPP9: length=0\n" + not_korva + twice + "\a", 0},
  });
}

// With -m1 the file is read once, so the end message is expected once. The last case leaves -m1
// out to get a second pass.
TEST(AppAndComment, Reports) {
  const std::string none = sjis("画像のないデータです。\n");
  const std::string twice = none + none;
  const std::string not_jfif = sjis("    : 未知の形式です。JFIFではありません。\n");
  // After the name and its zero byte come the version bytes 1 and 2, printed as "1.2"; the payload
  // is 14 bytes long.
  const Bytes jfif = text_bytes("JFIF") + Bytes{0, 1, 2, 0, 0, 1, 0, 1, 0, 0};
  Bytes long_comment;
  // Running letters rather than one repeated byte, so that a text cut or shifted at the wrong
  // place differs from the expected one.
  for (int i = 0; i < 5000; ++i) long_comment.push_back(static_cast<uint8_t>('A' + i % 26));
  // A comment over 4096 bytes is shown up to 4095 bytes, yet one of exactly 4096 is shown whole;
  // both sides of that edge are tested below.
  const std::string first_4095(long_comment.begin(), long_comment.begin() + 4095);
  // "日本語" in Shift-JIS.
  const Bytes japanese = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA};
  // Unlike APP9, an overlong APP0 or COM does not stop the run: the rest is skipped, and the
  // comment placed after it proves that reading resumed at the right byte. In "ABC\x1AXYZ" the hex
  // escape ends because X is no hex digit; a letter from A to F there would become part of it.
  run_cases({
      {"JFIF at level 3",
       segment(kApp0, jfif),
       {"-i3", "-m1"},
       "SOI :\nAPP0: length=14\n    : JFIF Version 1.2\n" + none + "\a",
       0},
      {"JFIF at level 2: header only",
       segment(kApp0, jfif),
       {"-i2", "-m1"},
       "SOI :\nAPP0: length=14\n" + none + "\a",
       0},
      {"APP0 silent below level 2", segment(kApp0, jfif), {"-i0", "-m1"}, none, 0},
      {"not JFIF",
       segment(kApp0, text_bytes("JFXX") + Bytes{0, 0x10}),
       {"-i3", "-m1"},
       "SOI :\nAPP0: length=6\n" + not_jfif + none + "\a",
       0},
      // The version bytes would come from the comment before it.
      {"JFIF without version bytes",
       segment(kCom, jfif) + segment(kApp0, text_bytes("JFIF") + Bytes{0}),
       {"-i3", "-m1"},
       "SOI :\nCOM : length=14\n    : JFIF\nAPP0: length=5\n" + not_jfif + none + "\a",
       0},
      {"APP0 longer than the work area, consumed whole",
       segment(kApp0, jfif + Bytes(10000, 0xFF)) + segment(kCom, text_bytes("AFTER")),
       {"-i3", "-m1"},
       "SOI :\nAPP0: length=10014\n    : JFIF Version 1.2\nCOM : length=5\n    : AFTER\n" + none + "\a",
       0},
      {"comment ends at 0x1A",
       segment(kCom, text_bytes("ABC\x1AXYZ")),
       {"-i0", "-m1"},
       sjis("コメント域 = ABC\n") + none,
       0},
      {"comment at level 2",
       segment(kCom, text_bytes("ABC\x1AXYZ")),
       {"-i2", "-m1"},
       "SOI :\nCOM : length=7\n    : ABC\n" + none + "\a",
       0},
      {"empty comment", segment(kCom, {}), {"-i0", "-m1"}, sjis("コメント域 = \n") + none, 0},
      {"comment longer than the work area",
       segment(kCom, long_comment) + segment(kCom, text_bytes("NEXT")),
       {"-i0", "-m1"},
       sjis("コメント域 = ") + first_4095 + "\n" + sjis("コメント域 = NEXT\n") + none,
       0},
      {"comment of 4096 bytes is shown whole",
       segment(kCom, Bytes(4096, 'Q')),
       {"-i0", "-m1"},
       sjis("コメント域 = ") + std::string(4096, 'Q') + "\n" + none,
       0},
      {"Shift-JIS comment as bytes", segment(kCom, japanese), {"-i0", "-m1"}, sjis("コメント域 = 日本語\n") + none, 0},
      // Reports print in the first pass only; the second pass reads the
      // same segments silently.
      {"second pass is silent",
       segment(kCom, text_bytes("C")) + segment(kApp0, jfif) + korva(0x80),
       {"-i3"},
       "SOI :\nCOM : length=1\n    : C\nAPP0: length=14\n    : JFIF Version 1.2\nAPP9: length=7\n"
       "    : KORVA code = 128\n" +
           sjis("    : 色空間情報があります。\n") + twice + "\a",
       0},
  });
}

TEST(AppAndComment, CommentConvertedForAUtf8Console) {
  test::TempDir dir;
  const Bytes japanese = {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA};
  // The same Shift-JIS text goes through both ways of printing text, the comment and KORVA code 0.
  const std::string name = dir.write("seg.jpg", soi() + segment(kCom, japanese) + korva(0x00, japanese) + eoi());
  const test::RunResult r = test::run_taviren({"--charset=utf-8", "-i0", "-m1", name});
  // The expected text is not passed through sjis() here, as the whole output must be UTF-8.
  EXPECT_EQ(r.out,
            kBanner + "ファイル名 = " + name + "\nコメント域 = 日本語\nＫＯＲＶＡ = 日本語\n画像のないデータです。\n");
}

// What a palette hint leaves in the run's state, parsed in-process from the
// bytes after the marker.
struct HintState {
  Palette palette;
  // -1 when the run need not look for a palette, 0 when none is known.
  int16_t palette_known;
  // 1 is monochrome, the mode that codes 0x84 and 0x88 switch to.
  int16_t output_mode;
};

// Feeds one segment straight to parse_app9. The pass is 0 for the first reading and 2 for the
// second. The segment must fit the input buffer, as nothing here refills it.
HintState parse_hint(test::DecodeStage& run, const Bytes& segment_bytes, int16_t pass = 0, int16_t output_mode = 0) {
  // The stage is shared between cases, so it is reset before the settings are made; otherwise a
  // palette from the case before could pass for this one's.
  run.reset();
  run.settings.detail_level = 0;
  run.settings.output_mode = output_mode;
  run.entropy.decoder.pass = pass;
  // Skip the marker; the input buffer holds the length field and payload.
  const Bytes after_marker(segment_bytes.begin() + 2, segment_bytes.end());
  std::copy(after_marker.begin(), after_marker.end(), run.entropy.input.data.begin());
  run.entropy.input.bytes_left = static_cast<int16_t>(after_marker.size());
  run.entropy.input.next = 0;
  // Notes are printed even at detail level 0; they are captured to keep them out of the test's own
  // output.
  testing::internal::CaptureStdout();
  // EXPECT rather than ASSERT, which cannot be used in a function that returns a value; the
  // capture is also ended this way when parsing fails.
  EXPECT_TRUE(jpeg::parse_app9(run.header_run).ok());
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(run.entropy.input.bytes_left, 0) << "the segment is consumed whole";
  return {run.palette, run.entropy.decoder.palette_known, run.settings.output_mode};
}

bool same(const Palette& a, const std::array<Rgb8, 16>& b) {
  for (size_t i = 0; i < 16; ++i)
    if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue) return false;
  return true;
}

// Checks the state behind the pass counts seen above. Code 0x84 marks the palette as known
// although its entries stay zero, while 0x88 changes only the mode. In the second pass hints
// change nothing.
TEST(PaletteHint, State) {
  test::DecodeStage run;
  const auto colors = hint_colors();
  const std::array<Rgb8, 16> zero{};
  struct Case {
    const char* what;
    Bytes segment;
    int16_t pass;
    // Starting from 2 shows that a palette or an unknown code leaves the mode alone and that 0x84
    // really replaces it.
    int16_t mode_before;
    // A reference to colors or zero, which are declared before the table and so outlive it. The
    // accepted pair table has one blue mean lowered from 133 to 117, and the palette still equals
    // colors because only the diagonal is taken.
    const std::array<Rgb8, 16>& palette;
    int16_t palette_known;
    int16_t output_mode;
  } cases[] = {
      {"palette", korva(0x04, palette_bytes(colors)), 0, 2, colors, -1, 2},
      {"pair table", korva(0x08, pair_table(colors, 16 * 15 + 14, 2, -16)), 0, 0, colors, -1, 0},
      {"refused pair table", korva(0x08, pair_table(colors, 16 * 2 + 5, 1, 17)), 0, 0, zero, 0, 0},
      {"no 16-colour reduction", korva(0x84), 0, 2, zero, -1, 1},
      {"no 256-colour reduction", korva(0x88), 0, 0, zero, 0, 1},
      {"colour space", korva(0x80), 0, 0, zero, 0, 0},
      {"unknown code", korva(0xFF, palette_bytes(colors)), 0, 2, zero, 0, 2},
      {"short palette", korva(0x04, Bytes(47, 0x77)), 0, 0, zero, 0, 0},
      {"second pass", korva(0x84), 2, 0, zero, 0, 0},
      {"palette in the second pass", korva(0x04, palette_bytes(colors)), 2, 0, zero, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HintState s = parse_hint(run, c.segment, c.pass, c.mode_before);
    EXPECT_TRUE(same(s.palette, c.palette));
    EXPECT_EQ(s.palette_known, c.palette_known);
    EXPECT_EQ(s.output_mode, c.output_mode);
  }
}

}  // namespace
}  // namespace taviren
