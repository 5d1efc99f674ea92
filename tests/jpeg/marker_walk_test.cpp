// The marker walk over whole files: what precedes SOI, fill bytes, stuffed
// zeros between segments, skipped segments of every length, the frame kinds
// that are refused, and the EOI step.
#include <gtest/gtest.h>

#include "support/run_binary.h"
#include "support/segment_bytes.h"
#include "support/temp_dir.h"

namespace taviren {
namespace {

using test::Bytes;
using test::eoi;
using test::sjis;
using test::soi;

struct WalkCase {
  const char* what;
  Bytes file;
  std::vector<std::string> options;
  std::string expected;  // after the banner and the file-name line
  int exit_code;
};

Bytes app1(size_t payload_size) { return test::segment(0xE1, Bytes(payload_size, 0x41)); }

TEST(MarkerWalk, WholeFiles) {
  const std::string none = sjis("画像のないデータです。\n");
  const std::string ended = sjis("ＪＰＥＧファイルが途中で終りました。\n");
  const std::vector<WalkCase> cases = {
      {"empty file", {}, {}, ended, 3},
      {"no SOI at all", Bytes{0x12, 0xFF, 0xD9, 0x00}, {}, ended, 3},
      {"bytes before SOI", Bytes{0x00, 0x11, 0xFF, 0x22} + soi() + eoi(), {}, none, 0},
      {"SOI after fill bytes", Bytes{0xFF, 0xFF, 0xFF} + soi() + eoi(), {}, none, 0},
      {"fill bytes before EOI", soi() + Bytes{0xFF, 0xFF, 0xFF, 0xD9}, {}, none, 0},
      {"FF 00 between segments", soi() + Bytes{0xFF, 0x00} + eoi(), {}, none, 0},
      {"SOI report at -i2", soi() + eoi(), {"-i2"}, "SOI :\n" + none + "\a", 0},
      {"other APPn skipped", soi() + app1(20) + eoi(), {}, none, 0},
      {"APP1 longer than the work area", soi() + app1(10000) + eoi(), {}, none, 0},
      {"APP1 of the largest length", soi() + app1(65533) + eoi(), {}, none, 0},
      // A length field of 0 or 1 reads as 65534 or 65535 bytes to skip.
      {"APP1 length field 0", soi() + Bytes{0xFF, 0xE1, 0x00, 0x00} + Bytes(65534, 0x42) + eoi(), {}, none, 0},
      {"segment cut by the end of file", soi() + Bytes{0xFF, 0xE1, 0x01, 0x00, 0x41}, {}, ended, 3},
      {"progressive frame", soi() + Bytes{0xFF, 0xC2, 0x00, 0x02}, {}, sjis("未サポートのｊｐｅｇフォーマット(194)です。\n"), 3},
      {"lossless frame", soi() + Bytes{0xFF, 0xC3}, {}, sjis("未サポートのｊｐｅｇフォーマット(195)です。\n"), 3},
      {"hierarchical frame", soi() + Bytes{0xFF, 0xC7}, {}, sjis("未サポートのｊｐｅｇフォーマット(199)です。\n"), 3},
      {"arithmetic frame", soi() + Bytes{0xFF, 0xC9}, {}, sjis("フレームが見つかりません(201)。\n"), 3},
      {"SOS before any frame", soi() + Bytes{0xFF, 0xDA}, {}, sjis("フレームが見つかりません(218)。\n"), 3},
      {"a second SOI", soi() + soi(), {}, sjis("フレームが見つかりません(216)。\n"), 3},
      {"RST before any frame", soi() + Bytes{0xFF, 0xD3}, {}, sjis("フレームが見つかりません(211)。\n"), 3},
      {"stray JPG marker", soi() + Bytes{0xFF, 0xC8}, {}, sjis("解釈できないマーカー(C8)が現れました。\n"), 3},
      {"marker 01", soi() + Bytes{0xFF, 0x01}, {}, sjis("解釈できないマーカー(1)が現れました。\n"), 3},
      {"DAC", soi() + Bytes{0xFF, 0xCC}, {}, sjis("解釈できないマーカー(CC)が現れました。\n"), 3},
      {"marker F0", soi() + Bytes{0xFF, 0xF0}, {}, sjis("解釈できないマーカー(F0)が現れました。\n"), 3},
      // The EOI step looks only at what the buffer still holds.
      {"EOI step finds EOI", soi() + eoi() + eoi(), {"-i2"}, "SOI :\n" + none + "EOI :\n\a", 0},
      {"EOI step with nothing left", soi() + eoi(), {"-i2"}, "SOI :\n" + none + "\a", 0},
      {"EOI step ignores other markers", soi() + eoi() + soi(), {"-i2"}, "SOI :\n" + none + "\a", 0},
      {"bad marker in the EOI step", soi() + eoi() + Bytes{0xFF, 0x05},
       {}, none + sjis("解釈できないマーカー(5)が現れました。\n"), 3},
  };
  test::TempDir dir;
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.what);
    // -i0 skips the key wait unless a case asks for more detail; -m1 reads
    // the file once.
    std::vector<std::string> args = {"-i0", "-m1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    test::expect_file_run(dir, "walk.jpg", c.file, args, c.expected, c.exit_code);
  }
}

}  // namespace
}  // namespace taviren
